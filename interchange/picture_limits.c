#include "interchange/picture_limits.h"

#include <stdlib.h>

#include "oculon.h"

enum {
  MIB = 1 << 20,
  LARGEST_LIMIT_MIB = 4096, /* a 16-bit stride times a 16-bit height fits */
  ROW_BUFFER_BYTES = 16 * MIB
};

/* OCULON_MAX_PICTURE_MB in bytes, or 0 when it is absent or not a whole
 * number from 1 to 4096. */
static size_t limit_from_environment(void) {
  const char *text = getenv("OCULON_MAX_PICTURE_MB");
  if (text == NULL || *text < '0' || *text > '9') return 0;
  char *end;
  const unsigned long mib = strtoul(text, &end, 10);
  if (*end != '\0' || mib == 0 || mib > LARGEST_LIMIT_MIB) return 0;
  return (size_t)mib * MIB;
}

oculon_picture_limits oculon_picture_limits_in_force(void) {
  const size_t chosen = limit_from_environment();
  oculon_picture_limits limits;
  limits.pixel_block_bytes = chosen != 0 ? chosen : (size_t)OCULON_MAX_PICTURE_BYTES;
  /* Coefficients take 2 bytes a sample, and the pixel block 1. */
  limits.jpeg_working_bytes = 2 * limits.pixel_block_bytes + ROW_BUFFER_BYTES;
  limits.jpeg_scans = OCULON_MAX_JPEG_SCANS;
  return limits;
}
