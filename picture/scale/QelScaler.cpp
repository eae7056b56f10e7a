/*
 * Decides once, at construction, how a picture gets from source to destination, and then repeats
 * that for each frame. Init picks either a swscale context or the own resampler and stores the
 * matching method in FScale, which scale() calls. The own path has four cases: plain move,
 * rescale, conversion, and rescale into FTempScaled with each finished slice converted from there.
 * Source and destination planes stay the caller's, while the temporary picture, kernel and
 * contexts belong to the scaler.
 */
#include "picture/scale/QelScaler.h"

#include <algorithm>

#include "media/ff/AvLibraries.h"
#include "picture/convert/ColorConverters.h"
#include "picture/scale/QelKernels.h"
#include "picture/scale/ScalerProviders.h"

namespace {

// Describes a picture without planes. A scaler built from two of these does nothing until scale()
// is given both frames, because the null data[0] ends the call early.
TQelPictureBase SizeOnly(int32_t width, int32_t height, EPixelFormat format) {
  TQelPictureBase p{};
  p.width = width, p.height = height, p.pixel_format = format;
  p.main_alpha = 255;
  return p;
}

// A copy that never owns the planes it points at.
TQelPictureBase Borrowed(const TQelPictureBase& p) {
  TQelPictureBase v = p;
  v.own_buffer = false;
  return v;
}

}  // namespace

TQelScaler::TQelScaler(int32_t src_width, int32_t src_height, EPixelFormat src_pix, int32_t dst_width,
                       int32_t dst_height, EPixelFormat dst_pix, EScaler Interpolation, const QStringList* Params)
    : FSrc(SizeOnly(src_width, src_height, src_pix)),
      FDst(SizeOnly(dst_width, dst_height, dst_pix)),
      FSrcRect{0, 0, src_width, src_height},
      FDstRect{0, 0, dst_width, dst_height},
      FScaler(Interpolation) {
  if (Params) FParams = *Params;
  // Runs last because InitQel reads FParams. Without parameter texts FParams stays empty and the
  // kernel keeps its defaults.
  FInitialized = Init();
}

// The planes are only borrowed, so they must still exist whenever scale() is called with a null
// frame.
TQelScaler::TQelScaler(const TQelPictureBase& Src, const TQelPictureBase& Dst, EScaler Interpolation,
                       const QStringList* Params)
    : FSrc(Borrowed(Src)),
      FDst(Borrowed(Dst)),
      FSrcRect(PictureRect(Src)),
      FDstRect(PictureRect(Dst)),
      FScaler(Interpolation) {
  if (Params) FParams = *Params;
  FInitialized = Init();
}

TQelScaler::TQelScaler(const TQelPictureBase& Src, const TRect& SrcRect, const TQelPictureBase& Dst,
                       const TRect& DstRect, EScaler Interpolation, const QStringList* Params)
    : FSrc(Borrowed(Src)),
      FDst(Borrowed(Dst)),
      FSrcRect(SrcRect),
      FDstRect(DstRect),
      FScaler(Interpolation),
      FCheck_Clipping(true) {
  if (Params) FParams = *Params;
  FInitialized = Init();
}

TQelScaler::~TQelScaler() {
  // A plain C handle, so it is released by hand; the test also keeps Swscale() out of it when the
  // own resampler was used.
  if (Fsws_context) Swscale().sws_freeContext(Fsws_context);
  FreePicture(FTempScaled);
}

// The context is made during construction, before a pool can be set, so the pool has to be passed
// on here. It is held by pointer and must outlive its use by the scaler.
void TQelScaler::SetTaskPool(ITaskPool& pool) {
  FPool = &pool;
  if (FQelCtx) FQelCtx->SetTaskPool(pool);
}

bool TQelScaler::Init() {
  Fneed_pix_conversion = FSrc.pixel_format != FDst.pixel_format;
  // Only sizes count: a 640x480 rectangle moved from (0,0) to (100,50) is still a simple move.
  Fneed_rescale = FSrcRect.Width() != FDstRect.Width() || FSrcRect.Height() != FDstRect.Height();
  Fsimple_move = !Fneed_pix_conversion && !Fneed_rescale;
  // Must come before FScaler is used as an index into ScalerTable.
  if (FScaler >= SCALER_COUNT) FScaler = SCALER_QEL_FASTLINEAR;
  // The replacement is stored in FScaler, so the provider test below, Scaler() and Equal all see
  // the scaler really used.
  if (ScalerTable[FScaler].provider != SCALER_PROVIDER_QEL && !IsScalerAvailable(FScaler))
    FScaler = ScalerTable[FScaler].alternative;
  if (ScalerTable[FScaler].provider == SCALER_PROVIDER_SWS) return InitSws();
  // Set even if InitQel then fails, which is why scale_with_qel tests FInitialized. InitSws sets
  // FScale only on success, so there a failure leaves it null.
  FScale = &TQelScaler::scale_with_qel;
  return InitQel();
}

bool TQelScaler::InitSws() {
  FSwsSrc = FSrcRect, FSwsDst = FDstRect;
  if (FCheck_Clipping) {
    // The whole pictures go in as limits and come back as the clipped rectangles.
    TRect sc = PictureRect(FSrc), dc = PictureRect(FDst);
    float sx, sy;
    if (!ClipScaledRects(FSrcRect, FDstRect, sc, dc, sx, sy)) return false;
    FSwsSrc = sc, FSwsDst = dc;
  }
  const int32_t from = PictureFFmpegFormat(FSrc), to = PictureFFmpegFormat(FDst);
  if (from < 0 || to < 0 || FSwsSrc.IsEmpty() || FSwsDst.IsEmpty()) return false;
  // The context is made for the rectangles, so a partial rectangle is scaled on its own.
  Fsws_context = Swscale().sws_getContext(FSwsSrc.Width(), FSwsSrc.Height(), AVPixelFormat(from), FSwsDst.Width(),
                                          FSwsDst.Height(), AVPixelFormat(to), ScalerTable[FScaler].enum_, nullptr,
                                          nullptr, nullptr);
  if (!Fsws_context) return false;
  FScale = &TQelScaler::scale_with_sws;
  return true;
}

std::unique_ptr<TResampler_Context> TQelScaler::MakeContext(const TQelKernelBase* kernel) const {
  std::unique_ptr<TResampler_Context> ctx;
  // With conversion the context writes into FTempScaled, so InitQel must have allocated that
  // picture before calling this.
  const TRect dstWhole = Fneed_pix_conversion ? PictureRect(FTempScaled) : PictureRect(FDst);
  if (FCheck_Clipping)
    ctx = std::make_unique<TResampler_Context>(FSrcRect, PictureRect(FSrc), FDstRect, dstWhole, kernel);
  else
    ctx = std::make_unique<TResampler_Context>(FSrcRect, FDstRect, kernel);
  if (FPool) ctx->SetTaskPool(*FPool);
  return ctx;
}

bool TQelScaler::InitQel() {
  if (Fneed_pix_conversion) {
    FCSC = TColorConverters::Converter(FSrc.pixel_format, FDst.pixel_format);
    if (!FCSC || !FCSC->Ready()) {
      FCSC.reset();
      return false;
    }
    // Scaling comes first, so the temporary has the destination's size but the source's format.
    // Conversion alone needs no temporary.
    if (Fneed_rescale &&
        !AllocPicture(FTempScaled, FDst.width, FDst.height, FSrc.pixel_format, PictureHasAlpha(FSrc), false))
      return false;
  }
  // A null kernel stands for a move. This and the rescale branch exclude each other, so one
  // context is made at most.
  if (Fsimple_move) FQelCtx = MakeContext(nullptr);
  if (Fneed_rescale) {
    FKernel = CreateKernel(ScalerTable[FScaler].enum_);
    if (!FKernel) return false;
    if (FParams) FKernel->SetParameters(&*FParams);
    // The kernel already has its parameters here. The context gets a bare pointer to it, so
    // FKernel must stay alive as long as FQelCtx; the member order in the class destroys the
    // context first.
    FQelCtx = MakeContext(FKernel.get());
    if (Fneed_pix_conversion) {
      // Each finished slice is converted at once: slices start on the destination's chroma
      // blocks, which a destination rectangle starting inside a block cannot give.
      const int ys = PixelFormatRow(FDst.pixel_format).y_chroma_shift;
      FQelCtx->SetSliceAlignment(ys);
      // With a chroma shift of 1 the mask is 1: a top of 4 passes, a top of 3 is refused. An empty
      // destination has no slice to align.
      if (!FQelCtx->Empty() && (FQelCtx->DestRect().top & ((1 << ys) - 1)) != 0) return false;
    }
  }
  return true;
}

// FScaler is compared as Init left it, so two requests that ended on the same alternative can
// match. Joining the texts makes their order count.
bool TQelScaler::Equal(const TQelScaler& A) const {
  if (FSrc.pixel_format != A.FSrc.pixel_format || FDst.pixel_format != A.FDst.pixel_format) return false;
  if (FSrcRect != A.FSrcRect || FDstRect != A.FDstRect || FScaler != A.FScaler) return false;
  if (FParams && A.FParams) return FParams->join('\n') == A.FParams->join('\n');
  return true;
}

// Only planes and strides come from the frame; size and format stay those of construction, so a
// frame of another geometry would be misread.
TQelPictureBase TQelScaler::View(const TQelPictureBase& base, const TQelFrame* frame) const {
  TQelPictureBase v = Borrowed(base);
  if (frame) {
    std::copy(std::begin(frame->data), std::end(frame->data), v.data);
    std::copy(std::begin(frame->linesize), std::end(frame->linesize), v.linesize);
  }
  return v;
}

void TQelScaler::scale(const TQelFrame* src, const TQelFrame* dst) {
  if (FScale) (this->*FScale)(src, dst);
}

void TQelScaler::scale_with_qel(const TQelFrame* src, const TQelFrame* dst) {
  if (!FInitialized) return;
  TQelPictureBase s = View(FSrc, src), d = View(FDst, dst);
  if (!s.data[0] || !d.data[0]) return;
  if (Fneed_rescale && Fneed_pix_conversion) {
    const TRect r = FQelCtx->DestRect();
    TQelPictureBase tmp = Borrowed(FTempScaled), out = d;
    // Both views start at the rectangle's left column and take its width, so the converter leaves
    // the columns beside it alone. Rows are not offset; the callback passes them as whole-picture
    // lines.
    OffsetPicture(tmp, uint32_t(std::max(r.left, 0)), 0);
    OffsetPicture(out, uint32_t(std::max(r.left, 0)), 0);
    tmp.width = out.width = r.Width();
    if (r.right > d.width || r.bottom > d.height) return;
    const int32_t top = std::max(r.top, 0);
    FQelCtx->Scale(s, FTempScaled, [&](int, int, int start_line, int line_count) {
      FCSC->Convert(tmp, out, top + start_line, line_count);
    });
  } else if (Fneed_rescale || Fsimple_move) {
    FQelCtx->Scale(s, d);
  } else {
    ConvertOnly(s, d);
  }
}

void TQelScaler::ConvertOnly(TQelPictureBase s, TQelPictureBase d) {
  CropPicture(s, FSrcRect);
  CropPicture(d, FDstRect);
  // Both views get the common size, so neither is read or written past its end.
  s.width = d.width = std::min(s.width, d.width);
  s.height = d.height = std::min(s.height, d.height);
  const int32_t h = d.height;
  if (h <= 0 || s.width <= 0) return;
  // Fewer than 256 lines give n below 2 and are converted directly, as each slice should have
  // about 128 lines or more.
  const int n = std::min(Pool().nb_thread(), int(h / 128));
  if (n < 2) {
    FCSC->Convert(s, d, 0, h);
    return;
  }
  // Rounded up to a multiple of 4 so that slices start on whole chroma rows. For 1080 lines and 8
  // threads, c is 136: seven slices of 136 and a last one of 128.
  const int32_t c = ((h + n - 1) / n + 3) & ~3;
  Pool().ScheduleSlicedTask(
      [&](ITask&, int a, int) {
        const int32_t lines = std::min(c, h - a * c);
        // Rounding can use up the lines early: 8193 lines in 64 slices give c = 132, and slice 63
        // would start at 8316, so it has nothing to do.
        if (lines > 0) FCSC->Convert(s, d, a * c, lines);
      },
      n, false);
}

void TQelScaler::scale_with_sws(const TQelFrame* src, const TQelFrame* dst) {
  TQelPictureBase s = View(FSrc, src), d = View(FDst, dst);
  if (!s.data[0] || !d.data[0] || !Fsws_context) return;
  const TRect sw = PictureRect(s), dw = PictureRect(d);
  auto inside = [](const TRect& r, const TRect& whole) {
    return r.left >= whole.left && r.top >= whole.top && r.right <= whole.right && r.bottom <= whole.bottom;
  };
  // Must precede the casts below, where a negative left or top would turn into a huge unsigned
  // offset.
  if (!inside(FSwsSrc, sw) || !inside(FSwsDst, dw)) return;
  OffsetPicture(s, uint32_t(FSwsSrc.left), uint32_t(FSwsSrc.top));
  OffsetPicture(d, uint32_t(FSwsDst.left), uint32_t(FSwsDst.top));
  Swscale().sws_scale(Fsws_context, s.data, s.linesize, 0, FSwsSrc.Height(), d.data, d.linesize);
}
