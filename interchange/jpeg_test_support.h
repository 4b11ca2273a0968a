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

// A valid progressive colour script of `count` scans: the DC of all three
// components, then one AC coefficient a scan, component by component.
inline std::vector<jpeg_scan_info> progressiveScans(int count) {
  std::vector<jpeg_scan_info> scans(1);
  scans[0].comps_in_scan = 3;
  for (int c = 0; c < 3; ++c) scans[0].component_index[c] = c;
  for (int c = 0; c < 3; ++c)
    for (int k = 1; k <= 63 && static_cast<int>(scans.size()) < count; ++k) {
      jpeg_scan_info s{};
      s.comps_in_scan = 1;
      s.component_index[0] = c;
      s.Ss = s.Se = k;
      scans.push_back(s);
    }
  return scans;
}

}  // namespace oculon::interchange::testing
