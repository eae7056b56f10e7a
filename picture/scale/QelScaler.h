#pragma once
// Turns a picture, or a rectangle of it, into a picture or rectangle of another size, pixel
// format or both, with one of the scalers of ScalerTable. Conversion goes through the
// colour-converter registry; a scaler whose provider is missing uses its alternative.

#include "foundation/tasks/TaskPool.h"
#include "picture/convert/ColorConverterBase.h"
#include "picture/core/Picture.h"
#include "picture/scale/QelKernelBase.h"
#include "picture/scale/ResamplerContext.h"
#include "picture/scale/ScalerTable.h"

#include <QStringList>

#include <memory>
#include <optional>

struct SwsContext;

// The planes and strides a frame hands in (the layout that starts an AVFrame and a picture).
struct TQelFrame {
  uint8_t* data[4];
  int32_t linesize[4];
};

class TQelScaler {
 public:
  TQelScaler(int32_t src_width, int32_t src_height, EPixelFormat src_pix, int32_t dst_width, int32_t dst_height,
             EPixelFormat dst_pix, EScaler Interpolation, const QStringList* Params);
  TQelScaler(const TQelPictureBase& Src, const TQelPictureBase& Dst, EScaler Interpolation, const QStringList* Params);
  // The rectangles are clipped against the whole pictures.
  TQelScaler(const TQelPictureBase& Src, const TRect& SrcRect, const TQelPictureBase& Dst, const TRect& DstRect,
             EScaler Interpolation, const QStringList* Params);
  virtual ~TQelScaler();
  TQelScaler(const TQelScaler&) = delete;
  TQelScaler& operator=(const TQelScaler&) = delete;

  // Same formats, rectangles, scaler and parameter texts. Does not initialise again.
  bool Equal(const TQelScaler& A) const;
  bool Initialized() const { return FInitialized; }
  // Frames of the geometry given at construction; null frames use the pictures given then.
  void scale(const TQelFrame* src, const TQelFrame* dst);

  EScaler Scaler() const { return FScaler; }
  const TQelKernelBase* Kernel() const { return FKernel.get(); }
  const TResampler_Context* Context() const { return FQelCtx.get(); }
  bool SimpleMove() const { return Fsimple_move; }
  bool NeedsConversion() const { return Fneed_pix_conversion; }
  bool NeedsRescale() const { return Fneed_rescale; }
  // The pool the work runs on (the program's unless set before the first scale).
  void SetTaskPool(ITaskPool& pool);

 private:
  using TScaleProc = void (TQelScaler::*)(const TQelFrame* src, const TQelFrame* dst);
  bool Init();
  bool InitSws();
  bool InitQel();
  void scale_with_qel(const TQelFrame* src, const TQelFrame* dst);
  void scale_with_sws(const TQelFrame* src, const TQelFrame* dst);
  void ConvertOnly(TQelPictureBase s, TQelPictureBase d);
  TQelPictureBase View(const TQelPictureBase& base, const TQelFrame* frame) const;
  std::unique_ptr<TResampler_Context> MakeContext(const TQelKernelBase* kernel) const;
  ITaskPool& Pool() const { return FPool ? *FPool : GlobalTaskPool(); }

  TQelPictureBase FSrc{}, FDst{};
  TRect FSrcRect{}, FDstRect{};
  EScaler FScaler;
  std::optional<QStringList> FParams;
  bool FCheck_Clipping = false;
  bool Fneed_pix_conversion = false, Fneed_rescale = false, Fsimple_move = false;
  bool FInitialized = false;
  std::unique_ptr<TColorConverterBase> FCSC;
  TQelPictureBase FTempScaled{};
  std::unique_ptr<TQelKernelBase> FKernel;
  std::unique_ptr<TResampler_Context> FQelCtx;
  SwsContext* Fsws_context = nullptr;
  TRect FSwsSrc{}, FSwsDst{};  // the rectangles the swscale context was made for
  TScaleProc FScale = nullptr;
  ITaskPool* FPool = nullptr;
};
