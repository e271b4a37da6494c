/*
 * Opens one face of a font file through FreeType and turns its glyphs into pixels. Opening rejects
 * faces without outlines or a Unicode map and stores vertical metrics as fractions of the em, so
 * one set of numbers serves every pixel size. Rasterising sets the size, loads the outline, fakes
 * bold or italic where the face lacks them, renders coverage and copies it out as RGBA. The
 * FreeType face carries its current size and one glyph slot between calls, so each glyph must be
 * copied out before the next is loaded.
 */
#include "engine/text/font_face.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <sstream>

#include "engine/core/log.h"

namespace engine::text {

std::unique_ptr<FontFace> FontFace::open(FT_Library library, const std::string& path, int faceIndex,
                                         std::string* error) {
  // Builds one message from all the parts, then hands it to the caller or to the log, not both.
  // Returning null from here also destroys f, which closes a face that opened but was rejected.
  auto fail = [&](const auto&... reason) -> std::unique_ptr<FontFace> {
    std::ostringstream msg;
    msg << "text: font " << path << " (face " << faceIndex << ") ";
    (msg << ... << reason);
    if (error)
      *error = msg.str();
    else
      writeLog(msg.str());
    return nullptr;
  };
  std::unique_ptr<FontFace> f(new FontFace());
  if (FT_Error err = FT_New_Face(library, path.c_str(), faceIndex, &f->face_); err != 0) {
    // Keeps the destructor from closing a face that never opened.
    f->face_ = nullptr;
    return fail("cannot be opened: FreeType error ", err);
  }
  FT_Face face = f->face_;
  // The units_per_EM test also protects the divisions below and in kerning().
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return fail("has no outlines; only scalable fonts are used");
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return fail("has no Unicode character map");
  f->path_ = path;
  f->faceIndex_ = faceIndex;
  f->hasKerning_ = FT_HAS_KERNING(face);
  const float em = static_cast<float>(face->units_per_EM);
  f->ascender_ = face->ascender / em;
  f->descender_ = face->descender / em;
  f->lineHeight_ = face->height / em;
  // A few broken fonts leave the vertical metrics empty; fall back to the usual proportions.
  if (f->ascender_ <= 0) f->ascender_ = 0.8f;
  // Some fonts store the descent as a positive distance; the rest of the code expects it below
  // zero.
  if (f->descender_ > 0) f->descender_ = -f->descender_;
  if (f->descender_ == 0) f->descender_ = -0.2f;
  // Lines never sit closer than the glyph extents: height 1.0 with ascender 0.95 and descender
  // -0.25 becomes 1.2.
  f->lineHeight_ = std::max(f->lineHeight_, f->ascender_ - f->descender_);
  return f;
}

FontFace::~FontFace() {
  if (face_) FT_Done_Face(face_);
}

std::string FontFace::familyName() const { return face_->family_name ? face_->family_name : ""; }

unsigned FontFace::glyphIndex(char32_t c) const { return FT_Get_Char_Index(face_, c); }

float FontFace::kerning(unsigned left, unsigned right) const {
  if (!hasKerning_ || left == 0 || right == 0) return 0;
  FT_Vector k{};
  // Unscaled: design units do not depend on the face's current size, so no size switch.
  if (FT_Get_Kerning(face_, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
  return static_cast<float>(k.x) / face_->units_per_EM;
}

bool FontFace::rasterise(unsigned index, long size26_6, bool bold, bool italic, RasterGlyph& out,
                         std::vector<uint8_t>& rgba) {
  out = {};
  if (currentSize_ != size26_6) {
    // At 72 dpi one point is one pixel, so 768 means a 12 px em; width 0 means same as the height.
    if (FT_Error err = FT_Set_Char_Size(face_, 0, size26_6, 72, 72); err != 0) {
      logLine("text: font ", path_, " cannot be sized to ", size26_6 / 64.0, " px: FreeType error ", err);
      // Forgets the size, so that the next call sets it again instead of trusting a half-changed
      // face.
      currentSize_ = 0;
      return false;
    }
    currentSize_ = size26_6;
  }
  if (FT_Error err = FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT); err != 0) {
    logLine("text: glyph ", index, " of ", path_, " does not load: FreeType error ", err);
    return false;
  }
  FT_GlyphSlot slot = face_->glyph;
  // 16.16 fixed point: 0x84000 gives 8.25 pixels.
  float advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (bold && !(face_->style_flags & FT_STYLE_FLAG_BOLD)) {
      // At 12 px this is 768 / 24 = 32, half a pixel. The linear advance does not follow the
      // outline, so it is widened by hand below.
      const FT_Pos strength = std::max<FT_Pos>(size26_6 / 24, 1);
      FT_Outline_EmboldenXY(&slot->outline, strength, strength);
      advance += static_cast<float>(strength) / 64.0f;
    }
    if (italic && !(face_->style_flags & FT_STYLE_FLAG_ITALIC)) {
      // Leans the top to the right by about 12 degrees; the baseline stays put.
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  out.advance = advance;
  if (FT_Error err = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL); err != 0) {
    logLine("text: glyph ", index, " of ", path_, " does not render: FreeType error ", err);
    return false;
  }
  const FT_Bitmap& bm = slot->bitmap;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
  for (int y = 0; y < out.height; ++y) {
    // A negative pitch means the rows are stored bottom-up.
    const uint8_t* src = bm.buffer + static_cast<size_t>(bm.pitch < 0 ? out.height - 1 - y : y) * pitch;
    uint8_t* dst = rgba.data() + static_cast<size_t>(y) * out.width * 4;
    for (int x = 0; x < out.width; ++x) {
      uint8_t a = 0;
      // One bit per pixel, leftmost in the high bit, or grey levels stretched to 0..255: level 8
      // of 17 becomes 8 * 255 / 16 = 127.
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        a = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
        a = bm.num_grays == 256 ? src[x] : static_cast<uint8_t>(src[x] * 255 / std::max(1, bm.num_grays - 1));
      dst[x * 4 + 0] = dst[x * 4 + 1] = dst[x * 4 + 2] = dst[x * 4 + 3] = a;
    }
  }
  return true;
}

}  // namespace engine::text
