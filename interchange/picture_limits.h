/* The limits the picture readers apply: the figures of oculon.h, or the
 * picture limit the environment gives. */
#ifndef OCULON_PICTURE_LIMITS_H
#define OCULON_PICTURE_LIMITS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct oculon_picture_limits {
  size_t pixel_block_bytes;  /* the largest pixel block a reader allocates */
  size_t jpeg_working_bytes; /* libjpeg's max_memory_to_use */
  int jpeg_scans;            /* scans decoded before a JPEG file is refused */
} oculon_picture_limits;

/* Read at every call, so that a change of the environment applies to the
 * next file. */
oculon_picture_limits oculon_picture_limits_in_force(void);

#ifdef __cplusplus
}
#endif

#endif
