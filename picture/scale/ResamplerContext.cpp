/*
 * Prepares and runs the scaling or copying of one picture rectangle into another. The constructors
 * settle the rectangles, scales and kernels; the first Scale then uses the picture's format to
 * choose loops, build filter banks and divide the output into slices, each with its own buffers.
 * Later calls reuse all of that until the pixel format changes, which releases it and prepares
 * again. Pool, loops and slice alignment are read during that preparation, so they have to be set
 * before it.
 */
#include "picture/scale/ResamplerContext.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "picture/scale/QelKernels.h"
#include "picture/simd/LinePrimitives.h"

namespace {

// Disjoint rectangles give a zero-sized one at the larger left and top, not one with negative
// sizes.
TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) r = {r.left, r.top, r.left, r.top};
  return r;
}

// Zero stays zero, which AllocSlices relies on to tell an unwanted buffer; 17 becomes 32.
int32_t RoundUp16(int32_t v) { return (v + 15) & ~15; }

// Decides between the planar and the packed scaler. Gray and NV12/NV21 are left out, so they can
// be copied by Init but are refused when scaling.
bool IsThreePlaneYuv8(EPixelFormat f) {
  switch (f) {
    case PFMT_YUV420P:
    case PFMT_YUV422P:
    case PFMT_YUV440P:
    case PFMT_YUV444P:
    case PFMT_YUV410P:
    case PFMT_YUV411P:
    case PFMT_YUVJ420P:
    case PFMT_YUVJ422P:
    case PFMT_YUVJ440P:
    case PFMT_YUVJ444P:
    case PFMT_YUVJ411P: return true;
    default: return false;
  }
}

// Chroma rectangle: edges shifted, the far edges rounded up so odd sizes keep their last sample.
TRect SubsampledRect(const TRect& r, int xs, int ys) {
  // With a shift of 1, the edges 1 and 5 become 0 and 3: the near edge rounds down, the far edge
  // up.
  return {r.left >> xs, r.top >> ys, (r.right + (1 << xs) - 1) >> xs, (r.bottom + (1 << ys) - 1) >> ys};
}

}  // namespace

// sc and dc enter as the wanted clips and leave as the clipped rectangles. The scales come from
// the full rectangles, so clipping does not change the ratio.
bool ClipScaledRects(const TRect& a0, const TRect& b0, TRect& sc, TRect& dc, float& scale_x, float& scale_y) {
  TRect a = a0, b = b0;
  scale_x = a.Width() < 1 ? 0 : float(b.Width()) / float(a.Width());
  scale_y = a.Height() < 1 ? 0 : float(b.Height()) / float(a.Height());
  if (scale_x == 0 || scale_y == 0) {
    sc = {sc.left, sc.top, sc.left, sc.top};
    dc = {dc.left, dc.top, dc.left, dc.top};
    return false;
  }
  sc = Intersect(sc, a);
  // Far edges give negative differences and so move inwards. If a spans 0 to 100, b 0 to 200 and
  // sc starts at 10, b.left moves by 10 * 2 = 20.
  if (sc != a) {
    b.left += int32_t(std::trunc((sc.left - a.left) * scale_x));
    b.top += int32_t(std::trunc((sc.top - a.top) * scale_y));
    b.right += int32_t(std::trunc((sc.right - a.right) * scale_x));
    b.bottom += int32_t(std::trunc((sc.bottom - a.bottom) * scale_y));
  }
  dc = Intersect(dc, b);
  if (dc != b) {
    a.left += int32_t(std::trunc((dc.left - b.left) / scale_x));
    a.top += int32_t(std::trunc((dc.top - b.top) / scale_y));
    a.right += int32_t(std::trunc((dc.right - b.right) / scale_x));
    a.bottom += int32_t(std::trunc((dc.bottom - b.bottom) / scale_y));
    sc = Intersect(sc, a);
  }
  return !sc.IsEmpty() && !dc.IsEmpty();
}

TResampler_Context::TResampler_Context(const TRect& Src_Rect, const TRect& Dst_Rect, const TQelKernelBase* L_Kernel,
                                       const TQelKernelBase* C_Kernel) {
  SetRects(Src_Rect, Dst_Rect);
  SetKernels(L_Kernel, C_Kernel);
}

TResampler_Context::TResampler_Context(const TRect& Src_Rect, const TRect& Src_Clip, const TRect& Dst_Rect,
                                       const TRect& Dst_Clip, const TQelKernelBase* L_Kernel,
                                       const TQelKernelBase* C_Kernel) {
  // The members carry the clips in, and ClipScaledRects overwrites them with the result.
  source_rect = Src_Clip;
  dest_rect = Dst_Clip;
  if (!ClipScaledRects(Src_Rect, Dst_Rect, source_rect, dest_rect, scale_x, scale_y)) {
    FEmpty = true;
  } else {
    SetSizes();
    // Equal sizes alone are not enough: clipping and truncation can leave equal sizes at a scale
    // other than 1, which still needs filtering.
    no_scaling = source_width == dest_width && source_height == dest_height && scale_x == 1 && scale_y == 1;
    if (no_scaling) scaler_proc = &TResampler_Context::MoveSlice;
  }
  // Has to follow the rectangle setup, since SetKernels reads no_scaling to decide whether a
  // default kernel is needed.
  SetKernels(L_Kernel, C_Kernel);
}

// Defined here because the header only forward-declares TQelKernelBase, and own_kernel needs the
// complete type to delete it.
TResampler_Context::~TResampler_Context() = default;

void TResampler_Context::SetSizes() {
  source_width = source_rect.Width(), source_height = source_rect.Height();
  dest_width = dest_rect.Width(), dest_height = dest_rect.Height();
}

// An empty rectangle sets FEmpty and leaves the scales at 0; Scale then returns before doing
// anything.
void TResampler_Context::SetRects(const TRect& Src_Rect, const TRect& Dst_Rect) {
  source_rect = Src_Rect, dest_rect = Dst_Rect;
  SetSizes();
  if (source_width <= 0 || source_height <= 0 || dest_width <= 0 || dest_height <= 0) {
    FEmpty = true;
    return;
  }
  scale_x = float(dest_width) / float(source_width);
  scale_y = float(dest_height) / float(source_height);
  no_scaling = scale_x == 1 && scale_y == 1;
  if (no_scaling) scaler_proc = &TResampler_Context::MoveSlice;
}

// A chroma kernel without a luma kernel is ignored. A plain copy without kernels leaves both
// pointers null, so HasKernel reports false.
void TResampler_Context::SetKernels(const TQelKernelBase* L_Kernel, const TQelKernelBase* C_Kernel) {
  if (L_Kernel) {
    YAKernel = L_Kernel;
    UVKernel = C_Kernel ? C_Kernel : L_Kernel;
  } else if (!no_scaling) {
    own_kernel = std::make_unique<TQelFastLinearKernel>();
    YAKernel = UVKernel = own_kernel.get();
  }
}

// Drops what depends on the pixel format; rectangles, scales and kernels stay valid for the next
// Init.
void TResampler_Context::Release() {
  for (TFilterBank* b : {&Bank_Hy, &Bank_Hu, &Bank_Wy, &Bank_Wu}) FreeFilterBank(*b);
  FBuffer_mem.clear();
  FBuffer_mem.shrink_to_fit();
  buffers.clear();
  caches.clear();
  Sca_Plane.clear();
  FInitialized = false;
  // InitScaling returns early while scaler_proc is set, so a scaling must clear it to be rebuilt.
  // MoveSlice was chosen by the constructor and would not be set again, so it stays.
  if (!no_scaling) scaler_proc = nullptr;
}

// Runs on every Scale, because later pictures may differ in size and stride from the one that Init
// saw.
bool TResampler_Context::Fits(const TQelPictureBase& Src, const TQelPictureBase& Dst) const {
  if (!Src.data[0] || !Dst.data[0] || Src.pixel_format != Dst.pixel_format) return false;
  const TRect sr = PictureRect(Src), dr = PictureRect(Dst);
  // An intersection that changes the rectangle means that part of it lies outside the picture.
  if (Intersect(source_rect, sr) != source_rect || Intersect(dest_rect, dr) != dest_rect) return false;
  // The packed 4:2:2 layouts are scaled in whole 4-byte groups.
  const TPixelFormatInformation& r = PixelFormatInfo(Src);
  // A right edge of 5 needs three whole groups, so the line must hold at least 12 bytes.
  if (r.pixel_type == PT_PACKED && r.bpp == 16 && r.nb_channels == 3 && r.color_space != CS_RGB) {
    if (((source_rect.right + 1) / 2) * 4 > Src.linesize[0] || ((dest_rect.right + 1) / 2) * 4 > Dst.linesize[0])
      return false;
  }
  return true;
}

// b and d are the bytes per slice of the blend and subsampled-alpha buffers, and shift is the
// vertical chroma shift.
bool TResampler_Context::AllocSlices(int32_t b, int32_t shift, int32_t d) {
  b = RoundUp16(b), d = RoundUp16(d);
  ITaskPool& pool = FPool ? *FPool : GlobalTaskPool();
  // Halving stops once slices have 120 lines or more: 480 lines on 16 threads go 16, 8, 4 and end
  // as four slices.
  nb_slice = std::max(nb_slice, pool.nb_thread());
  while (nb_slice > 1 && dest_height / nb_slice < 120) nb_slice /= 2;
  nb_slice = std::max(nb_slice, 1);
  try {
    // Sized for the planned number of slices; the loop below may make fewer, never more.
    FBuffer_mem.assign(size_t(b + d) * size_t(nb_slice), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int align = std::max(shift, FMinSliceShift);
  // Rounding the height up puts each slice start on a whole chroma line. With 486 lines, four
  // slices and a shift of 1, 121 becomes 122, and the last slice gets the remaining 120.
  const int32_t h = ((dest_height / nb_slice) + (1 << align) - 1) & ~((1 << align) - 1);
  buffers.clear();
  uint8_t* mem = FBuffer_mem.data();
  for (int l = 0; l < nb_slice; ++l) {
    const int32_t start = h * l;
    // The rounded heights can use up the lines before all planned slices are made.
    if (start >= dest_height) break;
    const bool last = l == nb_slice - 1 || start + h >= dest_height;
    TBufferContext s{};
    s.start_line = start;
    s.line_count = last ? dest_height - start : h;
    s.ss_start_line = start >> shift;
    // The last slice runs to dest_ssheight, so the extra chroma line of an odd height is not lost.
    s.ss_line_count = (last ? dest_ssheight : (start + h) >> shift) - s.ss_start_line;
    s.Blend_Buffer = b > 0 ? mem : nullptr;
    s.SSAlpha_Buffer = d > 0 ? mem + b : nullptr;
    mem += b + d;
    buffers.push_back(s);
    if (last) break;
  }
  // From here on this is the real count, which sizes the caches and the scheduled task.
  nb_slice = int(buffers.size());
  return true;
}

// Needs the final nb_slice and the finished banks, whose tap counts set the sizes. The ring holds
// as many filtered lines as the longest vertical filter reads.
bool TResampler_Context::AllocCaches(int32_t values, int32_t srcBytes) {
  const int32_t ringLines = std::max(Bank_Hy.filter_tap_count, Bank_Hu.filter_tap_count);
  // Vector loops load whole registers and can read past the last byte a filter needs, so the room
  // after a source line grows with the tap count.
  const int32_t slack = RESAMPLE_READ_SLACK + 4 * std::max(Bank_Wy.filter_tap_count, Bank_Wu.filter_tap_count);
  caches.assign(size_t(nb_slice), TResampleLineCache());
  for (TResampleLineCache& c : caches)
    if (!c.Reserve(ringLines, values, srcBytes, slack)) return false;
  return true;
}

bool TResampler_Context::Init(const TQelPictureBase& Src, const TQelPictureBase& Dst) {
  // Set before anything can fail, so a failed preparation is not repeated for each picture of the
  // same format.
  FTried = true;
  FFormat = Src.pixel_format;
  const TPixelFormatInformation& r = PixelFormatInfo(Src);
  source_ssrect = SubsampledRect(source_rect, r.x_chroma_shift, r.y_chroma_shift);
  dest_ssrect = SubsampledRect(dest_rect, r.x_chroma_shift, r.y_chroma_shift);
  source_sswidth = source_ssrect.Width(), source_ssheight = source_ssrect.Height();
  dest_sswidth = dest_ssrect.Width(), dest_ssheight = dest_ssrect.Height();
  (void)Dst;
  if (!no_scaling) return InitScaling(Src);

  const bool planar =
      r.pixel_type == PT_PLANAR && (IsThreePlaneYuv8(Src.pixel_format) || Src.pixel_format == PFMT_GRAY8 ||
                                    Src.pixel_format == PFMT_NV12 || Src.pixel_format == PFMT_NV21);
  const bool packed = r.pixel_type == PT_PACKED && r.bpp % 8 == 0 && r.bpp > 0;
  if (!planar && !packed) return false;
  Falpha_lsb = Src.pixel_format == PFMT_AYUV || Src.pixel_format == PFMT_ARGB32 || Src.pixel_format == PFMT_ABGR32;
  int32_t ssalpha = 0;
  // Blending subsampled chroma needs the alpha line reduced to chroma width, one such line per
  // slice.
  if (planar && (r.x_chroma_shift || r.y_chroma_shift)) {
    SSProc = LinePrimitives().SubsampleLine;
    ssalpha = dest_sswidth;
  }
  return AllocSlices(0, r.y_chroma_shift, ssalpha);
}

bool TResampler_Context::InitScaling(const TQelPictureBase& Src) {
  if (scaler_proc) return true;
  const TResampleLoops& loops = FLoops ? *FLoops : ResampleLoops();
  TSliceSizes sizes;
  const bool built =
      IsThreePlaneYuv8(Src.pixel_format) ? InitPlanarScaling(Src, loops, sizes) : InitPackedScaling(Src, loops, sizes);
  // The order matters: the banks give the sizes, AllocSlices fixes the slice count, and
  // AllocCaches makes one cache per slice.
  return built && AllocSlices(sizes.blend, PixelFormatInfo(Src).y_chroma_shift, sizes.ssalpha) &&
         AllocCaches(sizes.values, sizes.srcBytes);
}

// Three planes of 8-bit YUV: each plane filtered apart, alpha by its own plane.
bool TResampler_Context::InitPlanarScaling(const TQelPictureBase& Src, const TResampleLoops& loops,
                                           TSliceSizes& sizes) {
  const TPixelFormatInformation& r = PixelFormatInfo(Src);
  // As ScaleLine uses them, VProc filters a source line horizontally and HProc combines such lines
  // vertically into an output line.
  HProc = loops.PlanarHLine;
  Comps = 1;
  const int lanes = loops.PlanarLanes;
  if (scale_x != 1) {
    // Horizontal positions count from the rectangle's left edge, since a pass's row pointer
    // already starts there.
    if (!BuildFilterBank(0, source_width - 1, dest_width, scale_x, *YAKernel, 1, lanes, Bank_Wy, 6)) return false;
    if (!BuildFilterBank(0, source_sswidth - 1, dest_sswidth, scale_x, *UVKernel, 1, lanes, Bank_Wu, 6)) return false;
    VProc = loops.PlanarVLine;
  } else {
    VProc = loops.PlanarVCopy;
  }
  if (!BuildFilterBank(source_rect.top, source_rect.bottom - 1, dest_height, scale_y, *YAKernel, 1, 1, Bank_Hy, 6) ||
      !BuildFilterBank(source_ssrect.top, source_ssrect.bottom - 1, dest_ssheight, scale_y, *UVKernel, 1, 1, Bank_Hu,
                       6))
    return false;
  // Luma is at least as wide as chroma, so lines of this size serve all the planes.
  sizes.values = dest_width;
  sizes.srcBytes = source_width;
  sizes.blend = dest_width;
  const bool alpha = PictureHasAlpha(Src);
  if (alpha && (r.x_chroma_shift || r.y_chroma_shift)) {
    SSProc = LinePrimitives().SubsampleLine;
    sizes.ssalpha = dest_sswidth;
  }
  if (alpha) {
    // The extra byte is added before rounding, so a width of 1920 gives a stride of 1936.
    Sca_LineSize = RoundUp16(dest_width + 1);
    try {
      // Rows past the last line keep the subsampling of the last chroma line in bounds.
      Sca_Plane.assign(size_t(Sca_LineSize) * size_t(dest_height + 4), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  scaler_proc = &TResampler_Context::ScaleSlicePlanar;
  return true;
}

// One plane of packed pixels, filtered component by component.
bool TResampler_Context::InitPackedScaling(const TQelPictureBase& Src, const TResampleLoops& loops,
                                           TSliceSizes& sizes) {
  const TPixelFormatInformation& r = PixelFormatInfo(Src);
  const EPixelFormat f = Src.pixel_format;
  int32_t stride = 0, lanes = 1, comps = 0;
  TVLineProc line = nullptr, copy = nullptr;
  switch (f) {
    case PFMT_RGB555LE:
    case PFMT_BGR555LE:
      // Two source bytes unpack into three 16-bit values, hence a stride that differs from the
      // component count.
      HProc = loops.Rgb15HLine, line = loops.Rgb15VLine, copy = loops.Rgb15VCopy, stride = 2, comps = 3;
      break;
    case PFMT_RGB24:
    case PFMT_BGR24:
      HProc = loops.Rgb24HLine, line = loops.Rgb24VLine, copy = loops.Rgb24VCopy, stride = comps = 3;
      lanes = loops.Rgb24Lanes;
      break;
    case PFMT_YUYV422:
    case PFMT_UYVY422:
    case PFMT_RGBA32:
    case PFMT_BGRA32:
    case PFMT_AYUV:
    case PFMT_ARGB32:
    case PFMT_ABGR32:
      Falpha_lsb = f == PFMT_AYUV || f == PFMT_ARGB32 || f == PFMT_ABGR32;
      // A packed 4:2:2 group of two pixels is filtered as if it were one 4-byte pixel.
      Groups = r.bpp == 16 ? 2 : 1;
      HProc = loops.Rgb32HLine, line = loops.Rgb32VLine, copy = loops.Rgb32VCopy, stride = comps = 4;
      lanes = loops.Rgb32Lanes;
      break;
    default: return false;
  }
  Comps = comps;
  // Odd widths round up to a whole group: 5 pixels make 3 groups.
  const int32_t sw = (source_width + Groups - 1) / Groups, dw = (dest_width + Groups - 1) / Groups;
  // Compares groups, not pixels: widths 5 and 6 both make 3 groups, so such lines are only
  // widened. The bank's scale is likewise the ratio of groups.
  if (sw != dw) {
    if (!BuildFilterBank(0, sw - 1, dw, float(dw) / float(sw), *YAKernel, stride, lanes, Bank_Wy, 6)) return false;
    VProc = line;
  } else {
    VProc = copy;
  }
  if (!BuildFilterBank(source_rect.top, source_rect.bottom - 1, dest_height, scale_y, *YAKernel, 1, 1, Bank_Hy, 6))
    return false;
  sizes.values = comps * dw;
  sizes.srcBytes = stride * sw;
  // Four bytes per pixel or group cover the widest layout handled here.
  sizes.blend = 4 * dw;
  scaler_proc = &TResampler_Context::ScaleSlicePacked;
  return true;
}

// Draws nothing if the rectangles are empty, the pictures do not fit or the format is unsupported;
// no error is reported.
void TResampler_Context::Scale(const TQelPictureBase& Src, const TQelPictureBase& Dst,
                               const TThreadSlotProc& ThreadSlot) {
  if (FEmpty || !Fits(Src, Dst)) return;
  if (FTried && Src.pixel_format != FFormat) {
    Release();
    FTried = false;
  }
  if (!FTried) FInitialized = Init(Src, Dst);
  if (!FInitialized) return;
  // Runs one slice and then its callback on the same thread, so callbacks of different slices can
  // overlap.
  auto run = [&](int m) {
    (this->*scaler_proc)(Src, Dst, m);
    if (ThreadSlot) ThreadSlot(m, nb_slice, buffers[m].start_line, buffers[m].line_count);
  };
  if (nb_slice > 1) {
    ITaskPool& pool = FPool ? *FPool : GlobalTaskPool();
    // The task refers to locals of this call, so scheduling must not return before all slices are
    // done.
    pool.ScheduleSlicedTask([&](ITask&, int id, int) { run(id); }, nb_slice, false);
  } else {
    // A single slice runs on the caller's thread without using the pool.
    run(0);
  }
}
