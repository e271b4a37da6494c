// PNG decode/encode: round trips, other colour types, and broken files refused safely.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Premultiplied pixels with every alpha level from opaque to transparent.
PixelImage gradient(int w, int h) {
  PixelImage img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.row(y) + x * 4;
      // The steps 37 and 11 scatter alpha over the image and the modulo wraps it: x = 6, y = 0
      // gives 222, while x = 12, y = 6 gives 510 % 256 = 254.
      const unsigned a = (x * 37 + y * 11) % 256;
      // x / (w - 1) is at most 1, so red never exceeds alpha, as premultiplied pixels require.
      // With w = 13, x = 6 and a = 222 it is 222 * 6 / 12 = 111. The max() keeps a one-pixel side
      // from dividing by zero.
      p[0] = static_cast<uint8_t>(a * x / std::max(1, w - 1));
      p[1] = static_cast<uint8_t>(a * y / std::max(1, h - 1));
      p[2] = static_cast<uint8_t>(a / 2);
      p[3] = static_cast<uint8_t>(a);
    }
  }
  return img;
}

// Encodes through libpng directly, which lets the tests feed decodePng colour types other than
// RGBA. The row stride of 0 tells libpng that rows are tightly packed, so pixels must hold exactly
// w * h pixels of the given format.
std::vector<uint8_t> writeWithFormat(int w, int h, png_uint_32 format, const std::vector<uint8_t>& pixels) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = format;
  png_alloc_size_t size = 0;
  // With a null buffer libpng stores nothing and reports the size needed; the second call then
  // writes into a buffer of that size.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  // The second call sets size to the bytes really written, so anything beyond that is dropped.
  out.resize(size);
  return out;
}

// Exact equality is possible although the file holds straight alpha. For a stored 50 at alpha 128,
// 50 * 255 / 128 rounds to 100, and 100 * 128 / 255 rounds back to 50. At alpha 0 the colour would
// be lost, but gradient() makes it 0 there anyway.
TEST(PngTest, RoundTripKeepsPremultipliedPixels) {
  for (auto [w, h] : {std::pair{1, 1}, {13, 7}, {64, 33}}) {
    PixelImage src = gradient(w, h);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encodePng(src, &bytes));
    PixelImage back;
    // A successful decode has to clear old text, so the string starts out non-empty.
    std::string error = "stale";
    ASSERT_TRUE(decodePng(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_TRUE(back.premultiplied);
    EXPECT_EQ(back.rgba, src.rgba) << w << "x" << h;
  }
}

TEST(PngTest, FileStoresStraightAlphaAndSavesToDisk) {
  PixelImage half;
  half.width = half.height = 1;
  half.rgba = {100, 50, 0, 128};  // straight (199, 100, 0)
  const auto path = std::filesystem::temp_directory_path() / "tovu_render_png_test.png";
  ASSERT_TRUE(savePng(half, path.string()));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument keep this line from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);

  // Read back with libpng instead of decodePng, which premultiplies and would hide what the file
  // really stores.
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
  // Set between the two calls: the first reads the header, and the second converts to the format
  // asked for here. The four-byte px is enough because the picture is a single pixel.
  image.format = PNG_FORMAT_RGBA;
  uint8_t px[4];
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, px, 0, nullptr));
  // 100 * 255 / 128 = 199.2 and 50 * 255 / 128 = 99.6, so the expected 199 and 100 show rounding
  // to the nearest value; cutting off would give 99 for green.
  EXPECT_EQ(px[0], 199);
  EXPECT_EQ(px[1], 100);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[3], 128);

  // A failed save must return false and also name the path in the log, so that the user of the log
  // can tell which file was lost.
  LogCapture cap;
  EXPECT_FALSE(savePng(half, "/nonexistent-dir/x.png"));
  EXPECT_TRUE(cap.contains("/nonexistent-dir/x.png"));
  std::vector<uint8_t> out;
  // An image without pixels is refused rather than turned into an empty PNG.
  EXPECT_FALSE(encodePng(PixelImage{}, &out));
}

TEST(PngTest, OtherColourTypesBecomePremultipliedRgba) {
  PixelImage img;
  std::string error;
  // Grey: opaque.
  auto grey = writeWithFormat(2, 1, PNG_FORMAT_GRAY, {10, 200});
  ASSERT_TRUE(decodePng(grey.data(), grey.size(), &img, &error)) << error;
  EXPECT_EQ(img.rgba, (std::vector<uint8_t>{10, 10, 10, 255, 200, 200, 200, 255}));
  // Grey with alpha: premultiplied on the way in.
  auto ga = writeWithFormat(1, 1, PNG_FORMAT_GA, {200, 128});
  ASSERT_TRUE(decodePng(ga.data(), ga.size(), &img, &error)) << error;
  // 200 * 128 / 255 = 100.4, stored as 100 in all three colour channels.
  EXPECT_EQ(img.rgba, (std::vector<uint8_t>{100, 100, 100, 128}));
  // Palette with a transparent entry.
  png_image image;
  // With a colormap format the pixel buffer holds palette indices and the colours travel in a
  // separate argument, which writeWithFormat does not pass; hence the direct libpng calls.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = 2;
  const uint8_t palette[8] = {0, 255, 0, 255, 255, 0, 0, 64};
  // The indices are reversed against the palette, so a decoder that ignored them would return the
  // pixels in the wrong order.
  const uint8_t indices[2] = {1, 0};
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, indices, 0, palette));
  std::vector<uint8_t> indexed(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, indexed.data(), &size, 0, indices, 0, palette));
  ASSERT_TRUE(decodePng(indexed.data(), size, &img, &error)) << error;
  // Index 1 is (255, 0, 0, 64), and its red becomes 255 * 64 / 255 = 64. Index 0 is opaque and
  // stays as it was.
  EXPECT_EQ(img.rgba, (std::vector<uint8_t>{64, 0, 0, 64, 0, 255, 0, 255}));
}

// Each case must fail with a message and leave the output image alone. The damaged files derive
// from one valid encoding, so the offsets below follow the fixed PNG start: 8 signature bytes,
// then the header chunk.
TEST(PngTest, BrokenFilesAreRefusedWithAReason) {
  PixelImage src = gradient(32, 32);
  std::vector<uint8_t> good;
  ASSERT_TRUE(encodePng(src, &good));

  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"not a png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}});
  cases.push_back({"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
  // 8 signature bytes plus the header chunk: 4 length, 4 type, 13 data and 4 checksum bytes make
  // 33.
  cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 33)});
  cases.push_back({"cut in the data", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
  // The closing IEND chunk takes 12 bytes, so this also removes the last 8 bytes of the chunk
  // before it.
  cases.push_back({"cut near the end", std::vector<uint8_t>(good.begin(), good.end() - 20)});
  std::vector<uint8_t> badCrc = good;
  badCrc[29] ^= 0xFF;  // inside the header chunk's checksum
  cases.push_back({"bad header checksum", badCrc});
  std::vector<uint8_t> huge = good;
  // Byte 16 is the top byte of the big-endian width, after 8 signature, 4 length and 4 type bytes.
  // The width goes from 32 to 0x7F000020.
  huge[16] = 0x7F;  // width far beyond any texture; checksum fixed below
  // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from offset
  // 12. Without a matching checksum the file could be refused for that instead of its size.
  uLong crc = crc32(0, huge.data() + 12, 17);
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  cases.push_back({"absurd size", huge});

  for (const auto& [what, bytes] : cases) {
    PixelImage out;
    // A marker value: a decoder that filled in the output before failing would overwrite it.
    out.width = 5;
    std::string error;
    EXPECT_FALSE(decodePng(bytes.data(), bytes.size(), &out, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
    EXPECT_EQ(out.width, 5) << what << ": output untouched";
  }
}

// A 69-byte PNG: a header claiming w x h RGBA pixels, one short IDAT chunk, IEND.
std::vector<uint8_t> forgedPng(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // PNG stores integers with the highest byte first.
  auto be32 = [&](uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto chunk = [&](const char* type, std::vector<uint8_t> body) {
    be32(static_cast<uint32_t>(body.size()));
    // Marks where the type begins, since the checksum runs from there to the end of the body and
    // leaves out the length just written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    be32(static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
  };
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {w, h})
    for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00});
  chunk("IEND", {});
  return out;
}

// The peak resident size of this process, which Linux reports in kilobytes. It never goes down, so
// a difference between two calls shows only growth beyond the earlier peak.
long peakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A header's claim is checked against the texture limit and the bytes there before any
// pixel buffer exists; honest pictures at the limit still decode.
TEST(PngTest, ForgedSizesAreRefusedBeforeAllocating) {
  // The first case breaks the side limit in both directions. The second is exactly at the limit,
  // so only the byte count can refuse it. The third is one pixel too wide but tiny in area, which
  // shows that sides are checked, not just the total.
  const struct {
    uint32_t w, h;
    const char* reason;
  } cases[] = {{16384, 16384, "at most 4096"}, {4096, 4096, "holds only 69 bytes"}, {4097, 1, "at most 4096"}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = forgedPng(c.w, c.h);
    // 8 signature + 25 header + 24 data + 12 end bytes = 69, the number the second case expects in
    // its message.
    ASSERT_EQ(bytes.size(), 69u);
    const long before = peakKilobytes();
    PixelImage out;
    std::string error;
    EXPECT_FALSE(decodePng(bytes.data(), bytes.size(), &out, &error)) << c.w << "x" << c.h;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // 4096 x 4096 RGBA pixels take 64 MiB and 16384 x 16384 take 1 GiB, so filling either buffer
    // would pass this 32 MiB bound.
    EXPECT_LT(peakKilobytes() - before, 32 * 1024) << c.w << "x" << c.h << ": peak memory rose";
  }

  // 32768 zero bytes compress to very little, so the check of claimed size against file size must
  // leave room for strongly compressed but genuine pictures.
  PixelImage wide;
  wide.width = 4096;
  wide.height = 2;
  wide.rgba.assign(4096 * 2 * 4, 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(encodePng(wide, &bytes));
  PixelImage out;
  std::string error;
  EXPECT_TRUE(decodePng(bytes.data(), bytes.size(), &out, &error)) << error;
  EXPECT_EQ(out.width, 4096);
}

}  // namespace
}  // namespace engine
