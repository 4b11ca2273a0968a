// VXToBMPFile and BMPFileToVX: one fixed variant of uncompressed BMP, rows
// exactly as they stand in memory.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/pixel_block.h"
#include "interchange/file_failure.h"
#include "interchange/picture_limits.h"
#include "oculon.h"

namespace {

constexpr int kHeaderBytes = 54;

void putLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void putLe32(uint8_t* p, uint32_t v) {
  putLe16(p, v);
  putLe16(p + 2, v >> 16);
}
uint32_t getLe16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t getLe32(const uint8_t* p) { return getLe16(p) | getLe16(p + 2) << 16; }

long fileSize(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

// Closes the file and gives BMPFileToVX's result for a refused header, with
// the failure text naming the field.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
uint16_t
refuse(FILE* f, const char* path, const char* format, ...) {
  char why[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(why, sizeof why, format, args);
  va_end(args);
  oculon_file_failure_set("%s: refused BMP header: %s", path, why);
  std::fclose(f);
  return 1;
}

}  // namespace

extern "C" {

int32_t VXToBMPFile(const VXImage* image, const char* path) {
  oculon_file_failure_clear();
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) {
    oculon_file_failure_errno("cannot open", path, errno);
    return 1;
  }
  const uint32_t imageSize = static_cast<uint32_t>(image->stride) * image->height;
  uint8_t h[kHeaderBytes] = {};
  h[0] = 'B';
  h[1] = 'M';
  putLe32(h + 10, kHeaderBytes);
  putLe32(h + 14, 40);
  putLe32(h + 18, image->width);
  putLe32(h + 22, static_cast<uint32_t>(-static_cast<int32_t>(image->height)));
  putLe16(h + 26, 1);
  putLe16(h + 28, image->bytesPerPixel * 8u);
  putLe32(h + 34, imageSize);
  bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
  if (imageSize > 0) ok = std::fwrite(image->pixels, 1, imageSize, f) == imageSize && ok;
  int error = errno;
  const bool closed = std::fclose(f) == 0;
  if (ok && !closed) error = errno;
  if (ok && closed) return 0;
  oculon_file_failure_errno("cannot write", path, error);
  return -1;
}

// What a file of n bytes can cost: one pixel block of the header's image
// size, which the checks below keep within the pixel rows the file holds
// (n bytes) plus less than one byte a row (65535 bytes), and within the
// picture limit; time in proportion to that block.  A header that declares
// more rows than the file holds is refused before anything is allocated.
uint16_t BMPFileToVX(const char* path, VXImage* image) {
  oculon_file_failure_clear();
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    oculon_file_failure_errno("cannot open", path, errno);
    return 1;
  }
  uint8_t h[kHeaderBytes];
  const long size = fileSize(f);
  std::rewind(f);
  const size_t got = std::fread(h, 1, sizeof h, f);
  if (size < kHeaderBytes || got != sizeof h) {
    if (std::ferror(f)) {
      oculon_file_failure_errno("cannot read", path, errno);
      std::fclose(f);
      return 1;
    }
    return refuse(f, path, "the file holds %ld bytes, fewer than the %d of its headers", std::max(size, 0L),
                  kHeaderBytes);
  }
  const uint32_t offset = getLe32(h + 10);
  const int32_t width = static_cast<int32_t>(getLe32(h + 18));
  const int32_t signedHeight = static_cast<int32_t>(getLe32(h + 22));
  const int64_t height = signedHeight < 0 ? -static_cast<int64_t>(signedHeight) : signedHeight;
  const uint32_t bits = getLe16(h + 28);
  const uint32_t imageSize = getLe32(h + 34);
  const uint32_t bytesPerPixel = bits / 8;
  // Refuse what the record cannot hold or a pixel access would run past,
  // naming the first field at fault.
  if (width <= 0 || width > 0xFFFF) return refuse(f, path, "width %d, not 1 to 65535", width);
  if (height == 0 || height > 0xFFFF)
    return refuse(f, path, "height of %lld rows, not 1 to 65535", static_cast<long long>(height));
  if (bits != 8 && bits != 24 && bits != 32) return refuse(f, path, "bits per pixel %u, not 8, 24 or 32", bits);
  const uint64_t stride = imageSize / static_cast<uint64_t>(height);
  if (stride > 0xFFFF)
    return refuse(f, path, "image size %u over %lld rows gives rows of %llu bytes, more than 65535", imageSize,
                  static_cast<long long>(height), static_cast<unsigned long long>(stride));
  if (stride < static_cast<uint64_t>(width) * bytesPerPixel)
    return refuse(f, path, "image size %u over %lld rows gives rows of %llu bytes, fewer than the %u of %d pixels",
                  imageSize, static_cast<long long>(height), static_cast<unsigned long long>(stride),
                  width * bytesPerPixel, width);
  if (static_cast<uint64_t>(offset) + stride * height > static_cast<uint64_t>(size))
    return refuse(f, path, "pixel data at offset %u of %llu bytes runs past the end of the %ld-byte file", offset,
                  static_cast<unsigned long long>(stride * height), size);
  const size_t limit = oculon_picture_limits_in_force().pixel_block_bytes;
  if (imageSize > limit)
    return refuse(f, path, "image size %u bytes, above the picture limit of %zu", imageSize, limit);
  uint8_t* block = oculon::imaging::allocatePixels(imageSize);
  if (block == nullptr) {
    oculon_file_failure_set("%s: no memory for %u bytes", path, imageSize);
    std::fclose(f);
    return 1;
  }
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0) std::fread(block, 1, imageSize, f);
  std::fclose(f);
  oculon::imaging::freePixels(image->pixels);
  image->pixels = block;
  image->width = static_cast<uint16_t>(width);
  image->height = static_cast<uint16_t>(height);
  image->bitsPerSample = 8;
  image->bytesPerPixel = static_cast<uint16_t>(bytesPerPixel);
  image->stride = static_cast<uint16_t>(stride);
  return 0;
}

}  // extern "C"
