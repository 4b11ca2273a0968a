// JPEG files written with libjpeg directly, for files the library never
// writes: other component counts, progressive scans, other sampling.
#pragma once

#include <jpeglib.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace oculon::interchange::testing {

// A picture of one grey level; `adjust` may change the encoder's settings
// after libjpeg's defaults are set.
inline void writeRawJpeg(const std::string& path, int width, int height, int components, J_COLOR_SPACE space,
                         const std::function<void(jpeg_compress_struct&)>& adjust = nullptr) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  if (adjust) adjust(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * components, 100);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::fclose(f);
  jpeg_destroy_compress(&cinfo);
}

}  // namespace oculon::interchange::testing
