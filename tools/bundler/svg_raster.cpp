/*
 * Renders SVG text with librsvg onto a cairo surface and converts the pixels to RGBA bytes, then
 * offers findTrim and crop to cut away transparent borders. rasterizeSvg settles the size first,
 * refuses pictures outside the allowed range, and only then allocates and draws. crop expects a
 * box such as findTrim returns for the same picture. GLib and cairo objects are reference counted
 * by hand, except for the handle, which HandlePtr releases on every return.
 */
#include "tools/bundler/svg_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace bundler {
namespace {

struct UnrefHandle {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, UnrefHandle>;

// Frees the error after copying its text, so the caller must not use e again. A null error is
// accepted.
std::string takeError(GError* e) {
  std::string s = e && e->message ? e->message : "unknown reason";
  if (e) g_error_free(e);
  return s;
}

}  // namespace

void argbToRgba(const unsigned char* data, int stride, int width, int height, engine::PixelImage* out) {
  out->width = width;
  out->height = height;
  out->premultiplied = true;
  // Widened to size_t before multiplying, so the byte count is not computed in int.
  out->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * stride;
    uint8_t* dst = out->row(y);
    for (int x = 0; x < width; ++x) {
      uint32_t p;
      // Reads the pixel as one native 32-bit number, in which alpha is the top byte on any byte
      // order. 0x80402010 becomes the bytes 40 20 10 80.
      std::memcpy(&p, row + x * 4, 4);
      dst[x * 4 + 0] = static_cast<uint8_t>(p >> 16);
      dst[x * 4 + 1] = static_cast<uint8_t>(p >> 8);
      dst[x * 4 + 2] = static_cast<uint8_t>(p);
      dst[x * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
  }
}

bool rasterizeSvg(const std::string& svg, const std::string& baseFile, float scale, engine::PixelImage* out,
                  std::string* error) {
  // The stream only borrows svg's bytes, as no free function is passed. That holds because the
  // handle is read completely before this function goes on.
  GInputStream* stream = g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
  GFile* base = baseFile.empty() ? nullptr : g_file_new_for_path(baseFile.c_str());
  GError* gerr = nullptr;
  HandlePtr handle(rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &gerr));
  g_object_unref(stream);
  if (base) g_object_unref(base);
  if (!handle) {
    *error = "librsvg cannot read it: " + takeError(gerr);
    return false;
  }
  rsvg_handle_set_dpi(handle.get(), 96);
  double w = 0, h = 0;
  // Fails when width and height give no pixel size, for example when they are percentages or
  // missing; the viewBox then supplies the size.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h)) {
    gboolean hasW = false, hasH = false, hasBox = false;
    RsvgLength lw, lh;
    RsvgRectangle box;
    rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasW, &lw, &hasH, &lh, &hasBox, &box);
    if (!hasBox) {
      *error = "the SVG has no size: give it width and height, or a viewBox";
      return false;
    }
    w = box.width;
    h = box.height;
  }
  // The small subtraction stops float noise from adding a pixel: 10 * 1.1f is slightly above 11
  // and would otherwise round up to 12.
  double pw = std::ceil(w * scale - 1e-6), ph = std::ceil(h * scale - 1e-6);
  if (!(pw >= 1 && ph >= 1) || pw > kMaxPictureSide || ph > kMaxPictureSide) {
    *error = "picture size " + std::to_string(static_cast<long>(pw)) + "x" + std::to_string(static_cast<long>(ph)) +
             " is not between 1 and " + std::to_string(kMaxPictureSide) + " pixels a side";
    return false;
  }
  int iw = static_cast<int>(pw), ih = static_cast<int>(ph);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  // The viewport is in unscaled units, because the context already carries the scale.
  RsvgRectangle viewport{0, 0, w, h};
  bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &gerr);
  std::string why = drawn ? "" : takeError(gerr);
  cairo_destroy(cr);
  // cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(surface);
  if (drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    argbToRgba(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), iw, ih, out);
  } else {
    *error = "librsvg cannot draw it: " + (why.empty() ? std::string("cairo failed") : why);
    drawn = false;
  }
  cairo_surface_destroy(surface);
  return drawn;
}

TrimBox findTrim(const engine::PixelImage& img) {
  // Starts as an inverted box, so the first covered pixel sets all four sides. right stays -1 if
  // no pixel has alpha. Coverage in columns 3 to 5 of row 2 gives {3, 2, 3, 1}.
  int left = img.width, top = img.height, right = -1, bottom = -1;
  for (int y = 0; y < img.height; ++y) {
    const uint8_t* row = img.row(y);
    for (int x = 0; x < img.width; ++x)
      if (row[x * 4 + 3] != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  }
  if (right < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The box must lie inside img, since rows are copied without a range check. The result owns its
// pixels and keeps the premultiplied flag.
engine::PixelImage crop(const engine::PixelImage& img, const TrimBox& b) {
  engine::PixelImage out;
  out.width = b.width;
  out.height = b.height;
  out.premultiplied = img.premultiplied;
  out.rgba.resize(static_cast<size_t>(b.width) * b.height * 4);
  for (int y = 0; y < b.height; ++y)
    std::memcpy(out.row(y), img.row(b.y + y) + static_cast<size_t>(b.x) * 4, static_cast<size_t>(b.width) * 4);
  return out;
}

}  // namespace bundler
