// PNG files through libpng's simplified API, which catches libpng's longjmp errors itself.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Larger pictures are refused before any allocation (a forged header can claim 4G pixels): no
// atlas of ours is bigger (the bundler packs at most 4096 square), and 4096 is the texture
// limit of the phones the game is for.
constexpr png_uint_32 kMaxSide = 4096;
// Deflate cannot do better than about 1032:1, so honest pixel data is never more than this
// many times the size of the whole file.
constexpr uint64_t kMaxDeflateRatio = 1032;

// The least number of bytes the pixel rows of the header at data[8..] take once inflated
// (filter bytes left out, which makes it a lower bound for interlaced files too).
uint64_t leastPixelBytes(const uint8_t* data, png_uint_32 width, png_uint_32 height) {
  // libpng has checked that IHDR comes first: length, type, width, height, depth, colour type.
  const unsigned depth = data[24];
  unsigned channels = 1;
  switch (data[25]) {
    case 2: channels = 3; break;  // RGB
    case 4: channels = 2; break;  // grey + alpha
    case 6: channels = 4; break;  // RGBA
    default: break;               // grey, palette
  }
  return uint64_t{width} * height * channels * depth / 8;
}

// Opaque and fully clear pixels (most of an atlas) need no arithmetic.
void premultiply(PixelImage& img) {
  uint8_t* p = img.rgba.data();
  const size_t n = img.rgba.size() & ~size_t{3};
  for (size_t i = 0; i < n; i += 4) {
    unsigned a = p[i + 3];
    if (a == 255) continue;
    if (a == 0) {
      p[i] = p[i + 1] = p[i + 2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      // Exact round(v * a / 255) without a division.
      unsigned t = p[i + c] * a + 128;
      p[i + c] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
    }
  }
  img.premultiplied = true;
}

}  // namespace

bool decodePng(const uint8_t* data, size_t size, PixelImage* out, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (!out) return fail("no output image");
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return fail("not a PNG file");

  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return fail(std::string("broken PNG: ") + image.message);
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return fail("PNG size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " not supported (at most " + std::to_string(kMaxSide) + " a side)");
  }
  if (size < 33 || leastPixelBytes(data, image.width, image.height) > uint64_t{size} * kMaxDeflateRatio) {
    png_image_free(&image);
    return fail("PNG declares " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " pixels but holds only " + std::to_string(size) + " bytes");
  }
  image.format = PNG_FORMAT_RGBA;  // every colour type and depth converts to 8-bit RGBA
  PixelImage img;
  img.width = static_cast<int>(image.width);
  img.height = static_cast<int>(image.height);
  img.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, img.rgba.data(), 0, nullptr)) {
    std::string why = std::string("broken PNG: ") + image.message;
    png_image_free(&image);
    return fail(why);
  }
  img.premultiplied = false;
  premultiply(img);
  *out = std::move(img);
  if (error) error->clear();
  return true;
}

bool encodePng(const PixelImage& src, std::vector<uint8_t>* out) {
  if (!out || src.empty() || src.rgba.size() < static_cast<size_t>(src.width) * src.height * 4) {
    logLine("png: nothing to encode (", src.width, "x", src.height, ")");
    return false;
  }
  std::vector<uint8_t> straight(src.rgba.begin(), src.rgba.begin() + static_cast<ptrdiff_t>(src.width) * src.height * 4);
  if (src.premultiplied) {
    for (size_t i = 0; i + 3 < straight.size(); i += 4) {
      unsigned a = straight[i + 3];
      if (a == 0 || a == 255) continue;
      for (int c = 0; c < 3; ++c) {
        unsigned v = (straight[i + c] * 255u + a / 2) / a;
        straight[i + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
      }
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(src.width);
  image.height = static_cast<png_uint_32>(src.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, straight.data(), 0, nullptr)) {
    logLine("png: cannot encode: ", image.message);
    return false;
  }
  out->resize(bytes);
  if (!png_image_write_to_memory(&image, out->data(), &bytes, 0, straight.data(), 0, nullptr)) {
    logLine("png: cannot encode: ", image.message);
    out->clear();
    return false;
  }
  out->resize(bytes);
  return true;
}

bool savePng(const PixelImage& image, const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!encodePng(image, &bytes)) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) {
    logLine("png: cannot write ", path);
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    logLine("png: short write to ", path);
    return false;
  }
  return true;
}

}  // namespace engine
