/* The library's pixel allocator for code written in C (the JPEG coder). */
#ifndef OCULON_PIXEL_ALLOCATOR_H
#define OCULON_PIXEL_ALLOCATOR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint8_t *oculon_allocate_pixels(size_t bytes); /* zero-filled; NULL when it fails */
void oculon_free_pixels(uint8_t *pixels);

#ifdef __cplusplus
}
#endif

#endif
