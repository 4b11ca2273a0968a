/* The JPEG reader under limits given by the caller; JPEGFileToVX reads
 * under the limits in force. */
#ifndef OCULON_JPEG_READING_H
#define OCULON_JPEG_READING_H

#include <stdint.h>

#include "interchange/picture_limits.h"
#include "oculon.h"

#ifdef __cplusplus
extern "C" {
#endif

uint16_t oculon_read_jpeg(const char *path, VXImage *image, const oculon_picture_limits *limits);

#ifdef __cplusplus
}
#endif

#endif
