/* JPEGFileToVX and VXToJPEGFile with libjpeg.  Kept in C: libjpeg reports
 * errors by jumping back to a recovery point (setjmp/longjmp), which must
 * not jump over C++ objects with destructors. */
#include <errno.h>
#include <limits.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <jpeglib.h>

#include "imaging/pixel_allocator.h"
#include "interchange/file_failure.h"
#include "interchange/jpeg_reading.h"
#include "interchange/replacing_file.h"
#include "oculon.h"

/* Everything read after a jump back is either volatile or unchanged since
 * the recovery point was set; GCC cannot see that for plain arguments. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wclobbered"
#endif

/* The standard error manager with a recovery point: an error prints
 * libjpeg's message, makes it the failure text and returns there instead of
 * ending the process. */
struct recovering_error_manager {
  struct jpeg_error_mgr standard;
  jmp_buf recovery;
  const char *path;
  FILE *file; /* NULL until open */
};

static void recover_from_error(j_common_ptr cinfo) {
  struct recovering_error_manager *err = (struct recovering_error_manager *)cinfo->err;
  const int error = errno;
  (*cinfo->err->output_message)(cinfo);
  if (err->file != NULL && ferror(err->file)) {
    /* The file itself failed (a full disk, a folder read as a file): the
     * system's reason says more than libjpeg's. */
    oculon_file_failure_errno(cinfo->is_decompressor ? "cannot read" : "cannot write", err->path, error);
  } else {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    oculon_file_failure_set("%s: %s", err->path, message);
  }
  longjmp(err->recovery, 1);
}

static void start_recovering(struct recovering_error_manager *err, const char *path) {
  err->standard.error_exit = recover_from_error;
  err->path = path;
  err->file = NULL;
}

/* Stops a file that shows more scans than the limit.  The decoder reads
 * every scan of a progressive or multi-scan file, each over the whole
 * picture, inside jpeg_start_decompress, and calls this between rows of
 * blocks and before each scan. */
struct scan_limit {
  struct jpeg_progress_mgr progress;
  int scans;
};

static void stop_after_scan_limit(j_common_ptr cinfo) {
  const struct scan_limit *limit = (const struct scan_limit *)cinfo->progress;
  if (cinfo->is_decompressor && ((j_decompress_ptr)cinfo)->input_scan_number > limit->scans) {
    struct recovering_error_manager *err = (struct recovering_error_manager *)cinfo->err;
    oculon_file_failure_set("%s: refused JPEG file: more than %d scans", err->path, limit->scans);
    longjmp(err->recovery, 1);
  }
}

/* What the record cannot hold or the limits do not allow, refused before
 * anything is allocated for the picture or any field changes; the failure
 * text says which. */
static int is_refused(const struct jpeg_decompress_struct *cinfo, const oculon_picture_limits *limits,
                      const char *path) {
  const uint64_t components = (uint64_t)cinfo->num_components;
  const uint64_t row = cinfo->image_width * components;
  if (components == 2) { /* no sound order for the reversed samples */
    oculon_file_failure_set("%s: refused JPEG file: 2 components a pixel", path);
    return 1;
  }
  if (row > 0xFFFF) {
    oculon_file_failure_set("%s: refused JPEG file: rows of %llu bytes, more than 65535", path,
                            (unsigned long long)row);
    return 1;
  }
  if (cinfo->image_height > 0xFFFF) {
    oculon_file_failure_set("%s: refused JPEG file: %u rows, more than 65535", path, (unsigned)cinfo->image_height);
    return 1;
  }
  if (row * cinfo->image_height > limits->pixel_block_bytes) {
    oculon_file_failure_set("%s: refused JPEG file: a picture of %llu bytes, above the picture limit of %zu", path,
                            (unsigned long long)(row * cinfo->image_height), limits->pixel_block_bytes);
    return 1;
  }
  return 0;
}

static uint16_t give_up(j_decompress_ptr cinfo, FILE *file) {
  jpeg_destroy_decompress(cinfo);
  fclose(file);
  return 1;
}

/* The cost of a file of n bytes.  Reading its markers takes time in
 * proportion to n.  Beyond that, memory and time grow with the picture the
 * header declares, not with n: a file of a hundred bytes can declare the
 * largest.  The limits bound them: memory to the pixel block (at most the
 * picture limit) plus libjpeg's working memory (at most twice the picture
 * limit plus 16 MiB); time to at most OCULON_MAX_JPEG_SCANS passes over the
 * picture's blocks and one output pass. */
uint16_t oculon_read_jpeg(const char *path, VXImage *image, const oculon_picture_limits *limits) {
  struct jpeg_decompress_struct cinfo;
  struct recovering_error_manager err;
  struct scan_limit scan_limit;
  char stream_buffer[4 * 4096];
  oculon_file_failure_clear();
  FILE *volatile file = fopen(path, "rb");
  if (file == NULL) {
    oculon_file_failure_errno("cannot open", path, errno);
    return 1;
  }
  /* libjpeg reads 4096 bytes at a time and, past the end of a damaged
   * file, takes two bytes (a fake end marker) per read, thousands of times
   * when a marker's length runs past the end.  The C library passes reads
   * as large as its buffer straight to the system, once each; smaller ones
   * go through the buffer, which answers from the end-of-file state. */
  setvbuf(file, stream_buffer, _IOFBF, sizeof stream_buffer);

  cinfo.err = jpeg_std_error(&err.standard);
  start_recovering(&err, path);
  err.file = file;
  if (setjmp(err.recovery)) return give_up(&cinfo, file);
  jpeg_create_decompress(&cinfo);
  /* Beyond it libjpeg would swap its buffers to temporary files; the back
   * end libjpeg-turbo builds with has none and fails instead. */
  cinfo.mem->max_memory_to_use = limits->jpeg_working_bytes > LONG_MAX ? LONG_MAX : (long)limits->jpeg_working_bytes;
  scan_limit.progress.progress_monitor = stop_after_scan_limit;
  scan_limit.scans = limits->jpeg_scans;
  cinfo.progress = &scan_limit.progress;
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  if (is_refused(&cinfo, limits, path)) return give_up(&cinfo, file);
  jpeg_start_decompress(&cinfo);
  const unsigned long components = (unsigned long)cinfo.num_components;
  if ((unsigned long)cinfo.output_components != components || cinfo.output_width != cinfo.image_width) {
    oculon_file_failure_set("%s: refused JPEG file: decoded as %d components of %u pixels a row, not %lu of %u", path,
                            cinfo.output_components, (unsigned)cinfo.output_width, components,
                            (unsigned)cinfo.image_width);
    return give_up(&cinfo, file);
  }

  const uint16_t width = (uint16_t)cinfo.image_width;
  const uint16_t height = (uint16_t)cinfo.image_height;
  const uint16_t stride = (uint16_t)(width * components);
  uint8_t *block = oculon_allocate_pixels((size_t)stride * height);
  if (block == NULL) {
    oculon_file_failure_set("%s: no memory for %zu bytes", path, (size_t)stride * height);
    return give_up(&cinfo, file);
  }
  oculon_free_pixels(image->pixels);
  image->pixels = block;
  image->bytesPerPixel = (uint16_t)components;
  image->width = width;
  image->height = height;
  image->stride = stride;
  image->bitsPerSample = 8;

  JSAMPARRAY row =
      (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, cinfo.output_width * cinfo.output_components, 1);
  unsigned rows = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, row, 1);
    uint8_t *out = block + (size_t)rows * stride;
    ++rows;
    if (components == 1) {
      memcpy(out, row[0], width);
    } else {
      const JSAMPLE *in = row[0];
      for (unsigned x = 0; x < width; ++x, in += components, out += components) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
  }
  image->aux1 = (uint16_t)cinfo.output_width;
  image->aux2 = (uint16_t)cinfo.output_height;
  image->aux3 = (uint16_t)rows;
  const uint16_t colour_space = (uint16_t)cinfo.jpeg_color_space;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  fclose(file);
  return colour_space;
}

uint16_t JPEGFileToVX(const char *path, VXImage *image) {
  const oculon_picture_limits limits = oculon_picture_limits_in_force();
  return oculon_read_jpeg(path, image, &limits);
}

/* A plain file (or a path that does not exist yet) is written through a
 * temporary file renamed over it when complete, so that a failed write keeps
 * the picture that was there.  Anything else (a device, say) is written
 * directly. */
static int is_written_directly(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

void VXToJPEGFile(const VXImage *image, const char *path, int32_t quality) {
  struct jpeg_compress_struct cinfo;
  struct recovering_error_manager err;
  uint8_t *volatile reversed = NULL;
  FILE *volatile direct = NULL;
  oculon_replacing_file *volatile replacing = NULL;
  const int chosen_quality = quality == 0 ? 70 : quality;

  oculon_file_failure_clear();
  cinfo.err = jpeg_std_error(&err.standard);
  start_recovering(&err, path);
  if (setjmp(err.recovery)) {
    jpeg_destroy_compress(&cinfo);
    free(reversed);
    if (direct != NULL) fclose(direct);
    if (replacing != NULL) oculon_replacing_file_abandon(replacing);
    return;
  }
  jpeg_create_compress(&cinfo);
  FILE *file;
  if (is_written_directly(path)) {
    file = direct = fopen(path, "wb");
  } else {
    replacing = oculon_replacing_file_open(path);
    file = replacing != NULL ? oculon_replacing_file_stream(replacing) : NULL;
  }
  if (file == NULL) {
    oculon_file_failure_errno("cannot open", path, errno);
    fprintf(stderr, "can't open %s\n", path);
    jpeg_destroy_compress(&cinfo);
    return;
  }
  err.file = file;
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = image->width;
  cinfo.image_height = image->height;
  const int colour = image->bytesPerPixel == 3;
  cinfo.input_components = colour ? 3 : 1;
  cinfo.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, chosen_quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (colour) {
    reversed = malloc((size_t)image->width * 3 + 1);
    if (reversed == NULL) {
      oculon_file_failure_set("%s: no memory for %zu bytes", path, (size_t)image->width * 3 + 1);
      jpeg_destroy_compress(&cinfo);
      if (direct != NULL) fclose(direct);
      if (replacing != NULL) oculon_replacing_file_abandon(replacing);
      return;
    }
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t *in = image->pixels + (size_t)cinfo.next_scanline * image->stride;
    JSAMPROW row = (JSAMPROW)in;
    if (colour) {
      for (unsigned x = 0; x < image->width; ++x) {
        reversed[3 * x] = in[3 * x + 2];
        reversed[3 * x + 1] = in[3 * x + 1];
        reversed[3 * x + 2] = in[3 * x];
      }
      row = reversed;
    }
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  free(reversed);
  reversed = NULL;
  int written;
  err.file = NULL; /* closed below */
  if (direct != NULL) {
    FILE *done = direct;
    direct = NULL;
    written = fclose(done) == 0;
  } else {
    oculon_replacing_file *done = replacing;
    replacing = NULL;
    written = oculon_replacing_file_commit(done);
  }
  if (!written) {
    oculon_file_failure_errno("cannot write", path, errno);
    fprintf(stderr, "can't write %s\n", path);
  }
  jpeg_destroy_compress(&cinfo);
}
