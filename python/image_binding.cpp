// Images to and from numpy arrays, BMP and JPEG files, and feature vectors.
#include <pybind11/numpy.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "arguments.h"
#include "arrays.h"
#include "bindings.h"
#include "file_errors.h"
#include "image.h"
#include "region.h"

namespace py = pybind11;

namespace oculon::python {

namespace {

using Bytes = py::array_t<uint8_t>;

// The image's pixels as a view: (height, width) for one sample a pixel,
// else (height, width, samples); rows `stride` bytes apart.
py::array pixelView(py::object self) {
  // The Image is taken as a Python object so that it can serve as the base of the numpy view,
  // which then holds a reference to it and keeps the pixel block from being released.
  const VXImage& r = self.cast<Image&>().record();
  if (r.pixels == nullptr) throw py::value_error("the image holds no pixels");
  const py::ssize_t bpp = r.bytesPerPixel;
  // Shape and byte strides come straight from the record: a grey 640 x 480 image with stride 640
  // gives shape (480, 640) and strides (640, 1), and a colour one gives (480, 640, 3) and (stride,
  // 3, 1).
  std::vector<py::ssize_t> shape{r.height, r.width}, strides{r.stride, bpp};
  if (bpp != 1) {
    shape.push_back(bpp);
    strides.push_back(1);
  }
  // The view points at r.pixels with no copy, and its base is `self`, so numpy keeps the Image
  // alive for as long as the view or any slice of it exists.
  py::array view(py::dtype::of<uint8_t>(), shape, strides, r.pixels, self);
  // An Image that borrowed a read-only array hands out read-only views, so writes cannot reach the
  // array's memory through them.
  if (self.cast<Image&>().readOnly()) view.attr("flags").attr("writeable") = false;
  return view;
}

// Builds an Image from any array_like, either borrowing the array's memory or copying it into a
// block of the library's; `copy` forces the copy.
std::unique_ptr<Image> imageFromArray(py::handle object, bool copy) {
  // If conversion fails, ensure gives an empty handle and leaves a Python error set, and that
  // error is cleared so only the TypeError below is raised.
  py::array array = py::array::ensure(object);
  if (!array) {
    PyErr_Clear();
    throw py::type_error("pixels must be a uint8 array of shape (height, width) or (height, width, 3)");
  }
  // By kind and size: numpy makes a new dtype object for an unpickled
  // array, which is uint8 all the same.
  if (array.dtype().kind() != 'u' || array.dtype().itemsize() != 1)
    throw py::type_error("pixels must have dtype uint8, not " + std::string(py::str(array.dtype())));
  // Only a third axis of exactly 3 counts as colour, so four-sample arrays are refused by the
  // shape check.
  const bool colour = array.ndim() == 3 && array.shape(2) == 3;
  if (!(array.ndim() == 2 || colour) || array.shape(0) < 1 || array.shape(1) < 1)
    throw py::value_error("pixels must have shape (height, width) or (height, width, 3), not " + shapeText(array));
  const py::ssize_t height = array.shape(0), width = array.shape(1), bpp = colour ? 3 : 1;
  // Rows are limited to 65535, and a row's bytes plus 3 must fit in 16 bits: a colour width of
  // 21844 gives 65532 bytes, the most accepted, while 21845 gives 65535 and is refused.
  if (height > 0xFFFF || width * bpp + 3 > 0xFFFF)
    throw py::value_error("an image is at most 65535 rows of at most 65532 bytes, not " + shapeText(array));
  auto image = std::make_unique<Image>();
  VXImage& r = image->record();
  // The size fields are set before either path, because the borrowing path uses them as they are
  // and VX_CreateImage builds its block from them.
  r.bytesPerPixel = static_cast<uint16_t>(bpp);
  r.width = static_cast<uint16_t>(width);
  r.height = static_cast<uint16_t>(height);
  r.bitsPerSample = 8;
  // Rows of adjacent pixels, any row distance the 16-bit stride can hold:
  // the library reads the array's memory in place.
  const bool rowsInPlace = array.strides(1) == bpp && (!colour || array.strides(2) == 1) &&
                           array.strides(0) >= width * bpp && array.strides(0) <= 0xFFFF;
  // A crop such as a[10:20, 5:50] of a 640-wide grey array has strides (640, 1) and is borrowed
  // with stride 640, while a[:, ::2] has a pixel stride of 2 and goes to the copy below.
  if (rowsInPlace && !copy) {
    r.stride = static_cast<uint16_t>(array.strides(0));
    // The array becomes the owner, so the Image keeps a reference to it, and its writeable flag is
    // recorded so that views made later follow it.
    image->borrow(array, static_cast<uint8_t*>(const_cast<void*>(array.data())), !array.writeable());
    return image;
  }
  // A nonzero result from the library becomes MemoryError; the loop below writes at r.stride, the
  // row distance of the block just made.
  if (VX_CreateImage(&r) != 0) throw std::bad_alloc();
  // The copy goes sample by sample through the array's own byte strides, so any layout works,
  // negative strides from a[::-1] included; for grey, c stays 0 and strides(2), which a 2-D array
  // lacks, is never read.
  const auto* base = static_cast<const uint8_t*>(array.data());
  for (py::ssize_t y = 0; y < height; ++y)
    for (py::ssize_t x = 0; x < width; ++x)
      for (py::ssize_t c = 0; c < bpp; ++c)
        r.pixels[y * r.stride + x * bpp + c] =
            base[y * array.strides(0) + x * array.strides(1) + (colour ? c * array.strides(2) : 0)];
  return image;
}

// The path is turned into bytes while the interpreter lock is still held, because that step reads
// Python objects; the lock is released only around the library calls.
std::unique_ptr<Image> readFile(py::handle path, bool jpeg) {
  const std::string bytes = pathBytes(path);
  auto image = std::make_unique<Image>();
  std::string failure;
  {
    // Pictures belong to no engine, and the failure text to the thread:
    // files are read and written in parallel.
    py::gil_scoped_release released;
    if (jpeg) JPEGFileToVX(bytes.c_str(), &image->record());
    else BMPFileToVX(bytes.c_str(), &image->record());
    // The failure text belongs to the calling thread, so it is read here, on the thread that made
    // the file call, before the interpreter lock is taken back; raising waits until the lock is
    // held.
    failure = lastFileError();
  }
  raiseIfFailed(failure);
  // A read that left no failure text but also gave no pixels is still reported as a FileError,
  // naming the path.
  if (image->record().pixels == nullptr) raiseIfFailed(bytes + ": no picture read");
  return image;
}

// The image and the quality are checked before the path is converted or the library called, so a
// bad argument touches no file; BMP writes ignore `quality`.
void writeFile(Image& image, py::handle path, int quality, bool jpeg) {
  if (image.record().pixels == nullptr) throw py::value_error("the image holds no pixels");
  if (jpeg && (quality < 0 || quality > 100))
    throw py::value_error("quality must be 0 (meaning 70) to 100, not " + std::to_string(quality));
  const std::string bytes = pathBytes(path);
  std::string failure;
  {
    py::gil_scoped_release released;
    if (jpeg) VXToJPEGFile(&image.record(), bytes.c_str(), quality);
    else VXToBMPFile(&image.record(), bytes.c_str());
    failure = lastFileError();
  }
  raiseIfFailed(failure);
}

using Vector = py::array_t<uint16_t>;

// Allocates a numpy vector of OCULON_COMPONENTS uint16 values and lets `fill` write the library's
// result straight into its memory; every feature method goes through this, so each one refuses an
// image with no pixels.
template <typename Fill>
Vector featureVector(Image& image, Fill fill) {
  if (image.record().pixels == nullptr) throw py::value_error("the image holds no pixels");
  Vector vector(OCULON_COMPONENTS);
  fill(vector.mutable_data());
  return vector;
}

}  // namespace

void defineImages(py::module_& m) {
  py::class_<Image>(m, "Image", py::buffer_protocol(),
                    "A picture of 8-bit samples (the library's VXImage).\n\n"
                    "One sample a pixel (grey) or three (blue, green, red).  An Image made from "
                    "a numpy array uses the array's memory in place when its rows are laid out "
                    "as the library reads them (adjacent pixels, rows at most 65535 bytes "
                    "apart); any other layout, or ``copy=True``, makes a copy.  "
                    ":attr:`pixels` is a view without copy, and an Image is a buffer too "
                    "(``numpy.asarray(image)``).\n\n"
                    "Parameters\n----------\n"
                    "pixels : array_like\n    uint8, shape (height, width) or (height, width, 3).\n"
                    "copy : bool\n    Copy the pixels into a block of the library's.\n\n"
                    "Raises\n------\nTypeError\n    The pixels are not uint8.\n"
                    "ValueError\n    The shape is neither (height, width) nor (height, width, 3), "
                    "or larger than the library's 16-bit sizes.")
      .def(py::init([](const ArrayArgument& pixels, bool copy) { return imageFromArray(pixels.object, copy); }),
           py::arg("pixels"), py::arg("copy") = false)
      .def_static(
          "blank",
          [](int width, int height, int channels) {
            // The limits match those of imageFromArray: 1 or 3 channels, at most 65535 rows, and
            // row bytes plus 3 within 16 bits.
            if (channels != 1 && channels != 3)
              throw py::value_error("channels must be 1 or 3, not " + std::to_string(channels));
            if (width < 1 || height < 1 || height > 0xFFFF || width * channels + 3 > 0xFFFF)
              throw py::value_error("no image of " + std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels can be made");
            auto image = std::make_unique<Image>();
            VXImage& r = image->record();
            r.width = static_cast<uint16_t>(width);
            r.height = static_cast<uint16_t>(height);
            r.bytesPerPixel = static_cast<uint16_t>(channels);
            // Unlike the array path, no stride is set here; the block and its stride come from
            // VX_CreateImage.
            if (VX_CreateImage(&r) != 0) throw std::bad_alloc();
            return image;
          },
          py::arg("width"), py::arg("height"), py::arg("channels") = 1,
          "A zero-filled image in a block of the library's.\n\n"
          "Parameters\n----------\nwidth, height : int\n    Its size in pixels.\n"
          "channels : int\n    1 (grey) or 3 (blue, green, red).\n\n"
          "Returns\n-------\nImage")
      .def_static(
          "read_bmp", [](const PathArgument& path) { return readFile(path.object, false); }, py::arg("path"),
          "Reads an uncompressed 8-, 24- or 32-bit BMP file.\n\n"
          "Rows are taken in file order, top row first as write_bmp writes them: a bottom-up "
          "file from other programs lands upside down (flip it with ``pixels[::-1]``).\n\n"
          "Parameters\n----------\npath : str, bytes or os.PathLike\n\n"
          "Returns\n-------\nImage\n\n"
          "Raises\n------\nFileError\n    The file cannot be read or is refused; the message "
          "says why.")
      .def_static(
          "read_jpeg", [](const PathArgument& path) { return readFile(path.object, true); }, py::arg("path"),
          "Decodes a JPEG file: grey, or blue, green, red.\n\n"
          "Parameters\n----------\npath : str, bytes or os.PathLike\n\n"
          "Returns\n-------\nImage\n\n"
          "Raises\n------\nFileError\n    The file cannot be read or decoded; the message says "
          "why.")
      .def(
          "write_bmp", [](Image& image, const PathArgument& path) { writeFile(image, path.object, 0, false); },
          py::arg("path"),
          "Writes a top-down uncompressed BMP file.\n\n"
          "Parameters\n----------\npath : str, bytes or os.PathLike\n\n"
          "Raises\n------\nFileError\n    The file cannot be written; the message says why.")
      .def(
          "write_jpeg",
          [](Image& image, const PathArgument& path, int quality) { writeFile(image, path.object, quality, true); },
          py::arg("path"), py::arg("quality") = 0,
          "Writes a baseline JFIF file.\n\n"
          "Parameters\n----------\npath : str, bytes or os.PathLike\n"
          "quality : int\n    1 to 100; 0 means 70.\n\n"
          "Raises\n------\nFileError\n    The file cannot be written; the message says why.")
      .def_property_readonly(
          "pixels", [](py::object self) { return pixelView(self); },
          "numpy.ndarray: The pixels as a view, (height, width) or (height, "
          "width, samples), rows `stride` bytes apart; it keeps the image "
          "alive.")
      .def_buffer([](Image& image) {
        const VXImage& r = image.record();
        if (r.pixels == nullptr) throw py::value_error("the image holds no pixels");
        // The buffer protocol gives the same layout as `pixels`: 2-D for one sample per pixel, 3-D
        // otherwise, with the read-only flag passed on so numpy.asarray respects a read-only
        // source array.
        if (r.bytesPerPixel == 1)
          return py::buffer_info(r.pixels, 1, py::format_descriptor<uint8_t>::format(), 2,
                                 {py::ssize_t(r.height), py::ssize_t(r.width)}, {py::ssize_t(r.stride), py::ssize_t(1)},
                                 image.readOnly());
        return py::buffer_info(r.pixels, 1, py::format_descriptor<uint8_t>::format(), 3,
                               {py::ssize_t(r.height), py::ssize_t(r.width), py::ssize_t(r.bytesPerPixel)},
                               {py::ssize_t(r.stride), py::ssize_t(r.bytesPerPixel), py::ssize_t(1)}, image.readOnly());
      })
      .def_property_readonly(
          "width", [](const Image& i) { return i.record().width; }, "int: Pixels a row.")
      .def_property_readonly(
          "height", [](const Image& i) { return i.record().height; }, "int: Rows.")
      .def_property_readonly(
          "channels", [](const Image& i) { return i.record().bytesPerPixel; }, "int: Samples a pixel.")
      .def_property_readonly(
          "stride", [](const Image& i) { return i.record().stride; }, "int: Bytes from one row to the next.")
      .def_property_readonly(
          "borrowed", [](const Image& i) { return i.borrowed(); }, "bool: The pixels are a numpy array's memory.")
      .def_property_readonly(
          "aux",
          [](const Image& i) {
            const VXImage& r = i.record();
            // The three auxiliary words are returned as they stand; their meaning depends on the
            // last operation that set them, as the docstring lists.
            return py::make_tuple(r.aux1, r.aux2, r.aux3);
          },
          "tuple[int, int, int]: aux1, aux2, aux3: the scan grid (positions a row, rows) after "
          "a region scan, the decoder's output size and rows after a JPEG read.")
      .def(py::pickle(
          // A pickled Image owns a copy of the pixels, whatever the original
          // borrowed: pictures go to other processes (Dask's workers) whole.
          [](py::object self) {
            const VXImage& r = self.cast<Image&>().record();
            // pixelView(...).copy() gives a compact array that owns its data, so the pickled state
            // never refers to memory the Image borrowed.
            return py::make_tuple(pixelView(self).attr("copy")(), r.aux1, r.aux2, r.aux3);
          },
          [](const py::tuple& state) {
            // State must be the four-item tuple made above; anything else is refused rather than
            // partly restored.
            if (state.size() != 4) throw py::value_error("not the state of a pickled Image");
            // copy=true makes the new Image own a library block instead of borrowing the freshly
            // unpickled array.
            auto image = imageFromArray(state[0], true);
            VXImage& r = image->record();
            r.aux1 = state[1].cast<uint16_t>();
            r.aux2 = state[2].cast<uint16_t>();
            r.aux3 = state[3].cast<uint16_t>();
            return image;
          }))
      .def(
          "grey_subsample",
          [](Image& image, const RegionArgument& region) {
            // The region is converted before the image is checked, so a bad region raises its own
            // error even for an image with no pixels.
            const VXRegion r = regionFrom(region.object);
            return featureVector(image, [&](uint16_t* v) { VX_GreySubsample(&image.record(), &r, v); });
          },
          py::arg("region"),
          "The region's grey feature vector.\n\n"
          "Each component is the truncated mean of the first sample over one block, rows of "
          "blocks from the top; 0 after the last block.\n\n"
          "Parameters\n----------\nregion : Region\n    Or any six integers (left, top, width, "
          "height, block_width, block_height).\n\n"
          "Returns\n-------\nnumpy.ndarray\n    256 uint16 components.")
      .def(
          "colour_subsample",
          [](Image& image, const RegionArgument& region) {
            const VXRegion r = regionFrom(region.object);
            return featureVector(image, [&](uint16_t* v) { VX_ColorSubsample(&image.record(), &r, v); });
          },
          py::arg("region"),
          "The region's feature vector, sample by sample.\n\n"
          "As :meth:`grey_subsample`, once per sample: all blocks of sample 0 (blue), then 1, "
          "then 2.\n\n"
          "Parameters\n----------\nregion : Region\n\n"
          "Returns\n-------\nnumpy.ndarray\n    256 uint16 components.")
      .def(
          "turned_subsample",
          [](Image& image, const RegionArgument& region, long long angle) {
            const VXRegion r = regionFrom(region.object);
            // The angle is narrowed to a 16-bit word under the name "angle", checked before any
            // vector is allocated.
            const uint16_t a = word(angle, "angle");
            return featureVector(image, [&](uint16_t* v) { VX_RotatedSubsample(&image.record(), &r, a, v); });
          },
          py::arg("region"), py::arg("angle"),
          "The feature vector of blocks on a turned grid.\n\n"
          "The grid is turned `angle` degrees clockwise about the region's centre, so that the "
          "heading points to the top of the vector; positions outside the picture repeat its "
          "border.\n\n"
          "Parameters\n----------\nregion : Region\n    left and top may be negative.\n"
          "angle : int\n    Whole degrees, 0 to 65535.\n\n"
          "Returns\n-------\nnumpy.ndarray\n    256 uint16 components.");

  m.def(
      "fit_blocks",
      [](long long width, long long height, bool colour) {
        // The width and height are narrowed to 16 bits and then passed in and out: VX_ROIBlockfit
        // cuts them down to whole blocks and fills bw and bh, which start at 0.
        uint16_t w = word(width, "width"), h = word(height, "height"), bw = 0, bh = 0;
        // The colour flag goes to the library as 1 or 0, choosing the fit for three samples per
        // pixel (85 blocks) or for one (256).
        VX_ROIBlockfit(&w, &h, colour ? 1 : 0, &bw, &bh);
        return py::make_tuple(w, h, bw, bh);
      },
      py::arg("width"), py::arg("height"), py::arg("colour") = false,
      "The smallest square block for which a region fits the vector.\n\n"
      "Parameters\n----------\nwidth, height : int\n    The region's size.\n"
      "colour : bool\n    Three samples a pixel: 85 blocks fit, else 256.\n\n"
      "Returns\n-------\ntuple of int\n    (width, height, block_width, block_height): the "
      "region cut down to whole blocks, and the block.");
}

}  // namespace oculon::python
