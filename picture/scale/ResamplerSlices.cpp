// The slice procedures of the resample context: each draws the output lines of its slice.
#include <algorithm>
#include <cstring>

#include "picture/scale/ResamplerContext.h"
#include "picture/simd/LinePrimitives.h"

namespace {

// Turns a plane, a line and a byte offset into an address. xBytes counts bytes, not pixels, so
// callers multiply by the pixel, group or chroma pair size first. The cast to ptrdiff_t comes
// before the product, so y times linesize is not computed in 32 bits, and a negative linesize also
// works.
uint8_t* Row(const TQelPictureBase& p, int plane, int32_t y, int32_t xBytes) {
  return p.data[plane] + ptrdiff_t(y) * p.linesize[plane] + xBytes;
}

// The blend mode a slice works with, after the master-alpha shortcuts. Master 0 draws nothing.
EBlendingMode EffectiveMode(const TQelPictureBase& Src, bool srcAlpha) {
  // The order of the two steps matters. Over without source alpha first becomes BM_ALPHAMASTER,
  // and only then can a master of 255 turn it into BM_ALPHAIGNORE, a plain write. With source
  // alpha, BM_ALPHAOVER stays even at master 255, since the alpha still decides for each pixel.
  EBlendingMode mode = Src.blend_mode;
  if (mode == BM_ALPHAOVER && !srcAlpha) mode = BM_ALPHAMASTER;
  if (mode == BM_ALPHAMASTER && Src.main_alpha > 254) mode = BM_ALPHAIGNORE;
  return mode;
}

// Picks between the Lsb and Msb blend primitives in MoveSlice; ScaleSlicePacked goes by Falpha_lsb
// instead.
bool IsFourByteAlphaLsb(EPixelFormat f) { return f == PFMT_AYUV || f == PFMT_ARGB32 || f == PFMT_ABGR32; }

}  // namespace

// Draws the lines of slice mp_index plane by plane through ScaleLine, either straight into Dst or
// into the slice's Blend_Buffer and from there blended. Buffer and line cache are picked by
// mp_index, so two calls running at the same time need different indexes.
void TResampler_Context::ScaleSlicePlanar(const TQelPictureBase& Src, const TQelPictureBase& Dst, int mp_index) {
  const TBufferContext& s = buffers[mp_index];
  const TLinePrimitives& lp = LinePrimitives();
  const bool yuvRange = PixelFormatInfo(Dst).color_space == CS_YUV;
  const int32_t clipL = yuvRange ? 16 : 0, lumaH = yuvRange ? 235 : 255, chromaH = yuvRange ? 239 : 255;
  const bool srcAlpha = PictureHasAlpha(Src);
  const bool withAlpha = srcAlpha && PictureHasAlpha(Dst);
  const EBlendingMode mode = EffectiveMode(Src, srcAlpha);
  const uint8_t master = Src.main_alpha;
  // BM_ALPHAIGNORE is left out of this test on purpose of the mode: it disregards the master
  // alpha, so a master of 0 still draws there.
  if ((mode == BM_ALPHAMASTER || mode == BM_ALPHAOVER) && master == 0) return;
  if (mode != BM_ALPHAIGNORE && mode != BM_ALPHAMASTER && mode != BM_ALPHAOVER) return;

  // The W banks are left out when scale_x is exactly 1, while the H banks go along in every pass.
  const TFilterBank* wy = scale_x != 1 ? &Bank_Wy : nullptr;
  const TFilterBank* wu = scale_x != 1 ? &Bank_Wu : nullptr;
  const int xs = PixelFormatInfo(Src).x_chroma_shift, ys = PixelFormatInfo(Src).y_chroma_shift;
  TResampleLineCache& cache = caches[size_t(mp_index)];
  uint8_t* blend = s.Blend_Buffer;
  const int32_t lumaEnd = s.start_line + s.line_count, chromaEnd = s.ss_start_line + s.ss_line_count;
  // Describes plane p for ScaleLine and, as a side effect, empties the line cache. Finish all
  // lines of one pass before asking for the next, since both use the same cache.
  auto pass = [&](int p) {
    cache.Reset();
    if (p == 0 || p == 3) {
      // Alpha keeps the bounds 0 to 255 even for YUV. With the luma bounds a fully opaque 255
      // would be limited to 235.
      const int32_t low = p == 3 ? 0 : clipL, high = p == 3 ? 255 : lumaH;
      const uint8_t* rows = Src.data[p] + source_rect.left;
      return TPlanePass{rows, Src.linesize[p], source_width, &Bank_Hy, wy, dest_width, low, high};
    }
    return TPlanePass{
        Src.data[p] + source_ssrect.left, Src.linesize[p], source_sswidth, &Bank_Hu, wu, dest_sswidth, clipL, chromaH};
  };
  auto dstLuma = [&](int p, int32_t y) { return Row(Dst, p, dest_rect.top + y, dest_rect.left); };
  auto dstChroma = [&](int p, int32_t c) { return Row(Dst, p, dest_ssrect.top + c, dest_ssrect.left); };

  // Plane after plane, so the cache holds one plane's lines.
  if (mode == BM_ALPHAIGNORE || mode == BM_ALPHAMASTER) {
    for (int p : {0, 3, 1, 2}) {
      // Alpha is written only when both pictures have it; otherwise a destination alpha plane
      // keeps its content.
      if (p == 3 && !withAlpha) continue;
      const TPlanePass ps = pass(p);
      const bool chroma = p == 1 || p == 2;
      const int32_t first = chroma ? s.ss_start_line : s.start_line, end = chroma ? chromaEnd : lumaEnd;
      for (int32_t y = first; y < end; ++y) {
        uint8_t* to = chroma ? dstChroma(p, y) : dstLuma(p, y);
        // A plain write can scale directly into the destination. Mixing needs the old destination
        // pixels as its second input, so the scaled line goes to the blend buffer first.
        if (mode == BM_ALPHAIGNORE) {
          ScaleLine(ps, y, cache, to);
        } else {
          ScaleLine(ps, y, cache, blend);
          lp.MixLine8(blend, to, uint32_t(ps.dstWidth), master);
        }
      }
    }
    return;
  }
  // Over, through the source alpha scaled to the destination size.
  auto sca = [&](int32_t y) { return Sca_Plane.data() + ptrdiff_t(y) * Sca_LineSize; };
  // Blends n samples by their alpha. The Master variant also applies the master alpha, which is
  // needed only below 255.
  auto blendLine = [&](const uint8_t* src, uint8_t* dst, int32_t n, const uint8_t* alpha) {
    if (master < 255)
      lp.BlendLine8Master(src, dst, uint32_t(n), alpha, master);
    else
      lp.BlendLine8(src, dst, uint32_t(n), alpha);
  };
  const TPlanePass alphaPass = pass(3);
  // The alpha of the whole slice is scaled before anything is blended, because the luma, alpha and
  // chroma steps below all read it from Sca_Plane. Its lines are numbered like the destination
  // lines, so slices with separate line ranges write separate rows.
  for (int32_t y = s.start_line; y < lumaEnd; ++y) ScaleLine(alphaPass, y, cache, sca(y));
  const TPlanePass lumaPass = pass(0);
  for (int32_t y = s.start_line; y < lumaEnd; ++y) {
    ScaleLine(lumaPass, y, cache, blend);
    blendLine(blend, dstLuma(0, y), dest_width, sca(y));
    if (withAlpha) blendLine(sca(y), dstLuma(3, y), dest_width, sca(y));
  }
  for (int p : {1, 2}) {
    const TPlanePass ps = pass(p);
    for (int32_t c = s.ss_start_line; c < chromaEnd; ++c) {
      const uint8_t* alpha = sca(c << ys);
      // With SSProc set, the alpha is first brought to chroma size in SSAlpha_Buffer. Without it,
      // the alpha line is used as it is, one value per chroma sample.
      if (SSProc) {
        SSProc(alpha, s.SSAlpha_Buffer, uint32_t(dest_sswidth), Sca_LineSize, uint32_t(xs), uint32_t(ys));
        alpha = s.SSAlpha_Buffer;
      }
      ScaleLine(ps, c, cache, blend);
      blendLine(blend, dstChroma(p, c), dest_sswidth, alpha);
    }
  }
}

// Scales packed pixels in units of one group, which holds Groups pixels, so that samples shared
// within a group stay together. Over, mix and plain write then work on whole groups of the
// destination line.
void TResampler_Context::ScaleSlicePacked(const TQelPictureBase& Src, const TQelPictureBase& Dst, int mp_index) {
  const TBufferContext& s = buffers[mp_index];
  const TLinePrimitives& lp = LinePrimitives();
  const TPixelFormatInformation& r = PixelFormatInfo(Src);
  const bool fourByte = Comps == 4;
  // Four components are an alpha format only if the group is a single pixel. A four-byte group of
  // two pixels has no alpha byte, and over then falls back to the master alpha.
  const bool hasAlpha = fourByte && Groups == 1;
  const int32_t bytesPerPixel = r.bpp / 8;
  // Widths round up to whole groups: 7 pixels at Groups = 2 give (7 + 1) / 2 = 4 groups.
  const int32_t sw = (source_width + Groups - 1) / Groups, dw = (dest_width + Groups - 1) / Groups;
  const int32_t lineBytes = fourByte ? 4 * dw : bytesPerPixel * dw;
  const uint8_t master = Src.main_alpha;
  EBlendingMode mode = Src.blend_mode;
  if (mode == BM_ALPHAOVER && !hasAlpha) mode = BM_ALPHAMASTER;
  if (mode != BM_ALPHAIGNORE && mode != BM_ALPHAMASTER && mode != BM_ALPHAOVER) return;
  if (mode != BM_ALPHAIGNORE && master == 0) return;
  // A master of 255 needs no mixing, so such lines skip the blend buffer.
  const bool direct = mode == BM_ALPHAIGNORE || (mode == BM_ALPHAMASTER && master == 255);
  const int32_t groupBytes = fourByte ? 4 : bytesPerPixel;
  // The left edge rounds down to a whole group: left 5 at Groups = 2 and 4 bytes per group starts
  // at byte 8. In this pass the source width is in bytes, but the destination width is in groups.
  const TPlanePass ps{Src.data[0] + ptrdiff_t{source_rect.left / Groups} * groupBytes,
                      Src.linesize[0],
                      sw * groupBytes,
                      &Bank_Hy,
                      sw != dw ? &Bank_Wy : nullptr,
                      dw,
                      0,
                      255};
  TResampleLineCache& cache = caches[size_t(mp_index)];
  cache.Reset();
  for (int32_t y = s.start_line; y < s.start_line + s.line_count; ++y) {
    uint8_t* dst = Row(Dst, 0, dest_rect.top + y, (dest_rect.left / Groups) * groupBytes);
    if (direct) {
      ScaleLine(ps, y, cache, dst);
      continue;
    }
    ScaleLine(ps, y, cache, s.Blend_Buffer);
    if (mode == BM_ALPHAMASTER) {
      // MixLine32 is given a count of four-byte groups, MixLine8 a count of bytes.
      if (fourByte)
        lp.MixLine32(s.Blend_Buffer, dst, uint32_t(dw), master);
      else
        lp.MixLine8(s.Blend_Buffer, dst, uint32_t(lineBytes), master);
    } else if (Falpha_lsb) {
      if (master < 255)
        lp.BlendLine32MasterLsb(s.Blend_Buffer, dst, uint32_t(dw), master);
      else
        lp.BlendLine32Lsb(s.Blend_Buffer, dst, uint32_t(dw));
    } else {
      if (master < 255)
        lp.BlendLine32MasterMsb(s.Blend_Buffer, dst, uint32_t(dw), master);
      else
        lp.BlendLine32Msb(s.Blend_Buffer, dst, uint32_t(dw));
    }
  }
}

// Draws a slice without scaling: source and destination lines pair up one to one and dest_width
// sets the length of both, so the source rectangle must be at least that wide. Planar pictures go
// to MoveSlicePlanar before any packed size is worked out.
void TResampler_Context::MoveSlice(const TQelPictureBase& Src, const TQelPictureBase& Dst, int mp_index) {
  const TBufferContext& s = buffers[mp_index];
  const TPixelFormatInformation& r = PixelFormatInfo(Src);
  if (r.pixel_type == PT_PLANAR) return MoveSlicePlanar(Src, Dst, s);
  const TLinePrimitives& lp = LinePrimitives();
  const int32_t bytes = r.bpp / 8 * dest_width;
  const bool pixels32 = r.bpp == 32;
  const uint8_t master = Src.main_alpha;
  EBlendingMode mode = Src.blend_mode;
  // Pixels without an alpha byte blend with the master alpha alone, byte by byte.
  if (mode == BM_ALPHAOVER && !pixels32) mode = BM_ALPHAMASTER;
  // Runs after the step above, so over without an alpha byte at master 255 also ends as a plain
  // copy.
  if (mode == BM_ALPHAMASTER && master == 255) mode = BM_ALPHAIGNORE;
  if (mode != BM_ALPHAIGNORE && mode != BM_ALPHAMASTER && mode != BM_ALPHAOVER) return;
  if (mode != BM_ALPHAIGNORE && master == 0) return;
  const bool lsb = IsFourByteAlphaLsb(Src.pixel_format);
  for (int32_t y = s.start_line; y < s.start_line + s.line_count; ++y) {
    const uint8_t* from = Row(Src, 0, source_rect.top + y, source_rect.left * (r.bpp / 8));
    uint8_t* to = Row(Dst, 0, dest_rect.top + y, dest_rect.left * (r.bpp / 8));
    if (mode == BM_ALPHAIGNORE) {
      // memmove allows the two lines to overlap in memory, which memcpy does not.
      std::memmove(to, from, size_t(bytes));
    } else if (mode == BM_ALPHAMASTER) {
      if (pixels32)
        lp.MixLine32(from, to, uint32_t(dest_width), master);
      else
        lp.MixLine8(from, to, uint32_t(bytes), master);
    } else if (master < 255) {
      (lsb ? lp.BlendLine32MasterLsb : lp.BlendLine32MasterMsb)(from, to, uint32_t(dest_width), master);
    } else {
      (lsb ? lp.BlendLine32Lsb : lp.BlendLine32Msb)(from, to, uint32_t(dest_width));
    }
  }
}

// Unscaled drawing for planar layouts. The mode is settled once, as throughAlpha, constant or
// neither, and put applies that choice to every plane.
void TResampler_Context::MoveSlicePlanar(const TQelPictureBase& Src, const TQelPictureBase& Dst,
                                         const TBufferContext& s) {
  const TLinePrimitives& lp = LinePrimitives();
  const TPixelFormatInformation& r = PixelFormatInfo(Src);
  const uint8_t master = Src.main_alpha;
  const bool srcAlpha = PictureHasAlpha(Src), dstAlpha = PictureHasAlpha(Dst);
  const EBlendingMode mode = Src.blend_mode;
  if ((mode == BM_ALPHAMASTER || mode == BM_ALPHAOVER) && master == 0) return;
  // nb_planes does not count the alpha plane: the chroma loop runs below nb_planes, while alpha is
  // reached as plane 3. Over in a two-plane layout therefore uses the master alpha alone.
  const bool throughAlpha = mode == BM_ALPHAOVER && srcAlpha && r.nb_planes == 3;
  const bool constant = !throughAlpha && (mode == BM_ALPHAMASTER || mode == BM_ALPHAOVER) && master < 255;
  // Two-plane layouts interleave their chroma pairs in plane 1.
  const int32_t chromaBytes = r.nb_planes == 2 ? 2 : 1;
  // A width in bytes, taken from the narrower rectangle so neither is overrun: 360 and 361 chroma
  // pairs give 360 * 2 = 720 bytes.
  const int32_t ssWidth = std::min(source_sswidth, dest_sswidth) * chromaBytes;
  // Stops at the source's last chroma line: start 100 with count 8 and a source_ssheight of 107
  // ends at 107, not 108.
  const int32_t ssEnd = s.ss_start_line + std::min(s.ss_line_count, source_ssheight - s.ss_start_line);
  const int xs = r.x_chroma_shift, ys = r.y_chroma_shift;
  auto put = [&](const uint8_t* from, uint8_t* to, int32_t n, const uint8_t* alpha) {
    if (throughAlpha) {
      if (master < 255)
        lp.BlendLine8Master(from, to, uint32_t(n), alpha, master);
      else
        lp.BlendLine8(from, to, uint32_t(n), alpha);
    } else if (constant) {
      lp.MixLine8(from, to, uint32_t(n), master);
    } else {
      std::memmove(to, from, size_t(n));
    }
  };
  for (int32_t y = s.start_line; y < s.start_line + s.line_count; ++y) {
    // May be null, because put reads alpha only when throughAlpha is set, and that requires source
    // alpha.
    const uint8_t* alpha = srcAlpha ? Row(Src, 3, source_rect.top + y, source_rect.left) : nullptr;
    put(Row(Src, 0, source_rect.top + y, source_rect.left), Row(Dst, 0, dest_rect.top + y, dest_rect.left), dest_width,
        alpha);
    if (srcAlpha && dstAlpha) put(alpha, Row(Dst, 3, dest_rect.top + y, dest_rect.left), dest_width, alpha);
  }
  for (int p = 1; p < r.nb_planes; ++p)
    for (int32_t c = s.ss_start_line; c < ssEnd; ++c) {
      const uint8_t* alpha = nullptr;
      if (throughAlpha) {
        alpha = Row(Src, 3, source_rect.top + (c << ys), source_rect.left);
        if (SSProc) {
          // A last chroma line of an odd height has one alpha line under it.
          const int rows = (c << ys) + (1 << ys) > source_height ? 0 : ys;
          SSProc(alpha, s.SSAlpha_Buffer, uint32_t(ssWidth), Src.linesize[3], uint32_t(xs), uint32_t(rows));
          alpha = s.SSAlpha_Buffer;
        }
      }
      put(Row(Src, p, source_ssrect.top + c, source_ssrect.left * chromaBytes),
          Row(Dst, p, dest_ssrect.top + c, dest_ssrect.left * chromaBytes), ssWidth, alpha);
    }
}
