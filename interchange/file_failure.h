/* The text NX_LastFileError returns: why the last call of a file entry point
 * (knowledge files, BMP, JPEG) failed.  Each such entry point clears it when
 * it starts and sets it where it fails; nothing else changes it.  Kept in
 * this layer, the lowest that reads and writes files, with a C face for the
 * JPEG coder. */
#ifndef OCULON_INTERCHANGE_FILE_FAILURE_H
#define OCULON_INTERCHANGE_FILE_FAILURE_H

#ifdef __cplusplus
extern "C" {
#endif

void oculon_file_failure_clear(void);
/* The text as printf would format it. */
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void oculon_file_failure_set(const char *format, ...);
/* "WHAT PATH: " and the system's text for `error` (an errno value). */
void oculon_file_failure_errno(const char *what, const char *path, int error);

#ifdef __cplusplus
}
#endif

#endif
