/*
 * Encodes a picture with libpng into a byte vector, with row filters off. libpng passes its output
 * to append, which finds the vector through the io pointer.
 */
#include "png_variants.h"

#include <png.h>

namespace bench {
namespace {
void append(png_structp p, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  out->insert(out->end(), data, data + n);
}
// Needed although empty: without one, libpng's default flush treats the io pointer as a FILE.
void flush(png_structp) {}
}  // namespace

std::vector<uint8_t> encodePngUnfiltered(const engine::PixelImage& image) {
  std::vector<uint8_t> out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = p ? png_create_info_struct(p) : nullptr;
  // libpng errors jump back here, and the caller gets an empty vector.
  if (!info || setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    return {};
  }
  png_set_write_fn(p, &out, append, flush);
  png_set_IHDR(p, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(p, 9);
  png_write_info(p, info);
  for (int y = 0; y < image.height; ++y) png_write_row(p, const_cast<png_bytep>(image.row(y)));
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}

}  // namespace bench
