#pragma once
// Scales one rectangle of a picture into a rectangle of another picture of the same pixel
// format, in two integer passes (6 fractional bits each; horizontal once per source line,
// then vertical per output line), in horizontal slices on the task pool; copies or blends
// when the sizes are equal. Blend modes are the source's.
//
// The vertical banks hold line numbers, so pictures of any stride can follow the first.
// Rectangles that do not lie within their pictures draw nothing.

#include "foundation/tasks/TaskPool.h"
#include "picture/core/Picture.h"
#include "picture/scale/FilterBank.h"
#include "picture/scale/ResampleLineCache.h"
#include "picture/scale/ResampleLoops.h"
#include "picture/simd/LinePrimitives.h"

#include <functional>
#include <memory>
#include <vector>

class TQelKernelBase;

// Called on the worker that finished a slice, right after it.
using TThreadSlotProc = std::function<void(int mp_index, int mp_count, int start_line, int line_count)>;

struct TBufferContext {
  int32_t start_line, line_count, ss_start_line, ss_line_count;
  uint8_t* Blend_Buffer;
  uint8_t* SSAlpha_Buffer;
};

// Clips sc to a and dc to b and moves the other rectangle's edges by the clipped amounts
// times the scale. False (with empty clips) when nothing is left.
bool ClipScaledRects(const TRect& a, const TRect& b, TRect& sc, TRect& dc, float& scale_x, float& scale_y);

class TResampler_Context {
 public:
  // Without a kernel, scaling uses an own TQelFastLinearKernel. Kernels given are not owned.
  TResampler_Context(const TRect& Src_Rect, const TRect& Dst_Rect, const TQelKernelBase* L_Kernel = nullptr,
                     const TQelKernelBase* C_Kernel = nullptr);
  TResampler_Context(const TRect& Src_Rect, const TRect& Src_Clip, const TRect& Dst_Rect, const TRect& Dst_Clip,
                     const TQelKernelBase* L_Kernel = nullptr, const TQelKernelBase* C_Kernel = nullptr);
  ~TResampler_Context();
  TResampler_Context(const TResampler_Context&) = delete;
  TResampler_Context& operator=(const TResampler_Context&) = delete;

  void Scale(const TQelPictureBase& Src, const TQelPictureBase& Dst, const TThreadSlotProc& ThreadSlot = {});

  bool Empty() const { return FEmpty; }
  bool Initialized() const { return FInitialized; }
  bool NoScaling() const { return no_scaling; }
  bool HasKernel() const { return YAKernel != nullptr; }
  const TRect& SourceRect() const { return source_rect; }
  const TRect& DestRect() const { return dest_rect; }
  const std::vector<TBufferContext>& Slices() const { return buffers; }

  // The pool the slices run on (the program's pool unless set before the first Scale).
  void SetTaskPool(ITaskPool& pool) { FPool = &pool; }
  // The loops of one level instead of those of SimdLevel(), for tests and benchmarks.
  // Set before the first Scale.
  void UseLoops(const TResampleLoops& loops) { FLoops = &loops; }
  // Slices start on multiples of 2^shift lines at least (a converter of another chroma
  // layout may consume them). Set before the first Scale.
  void SetSliceAlignment(int shift) { FMinSliceShift = shift; }

 private:
  using TScaleProc = void (TResampler_Context::*)(const TQelPictureBase& Src, const TQelPictureBase& Dst, int mp_index);

  void SetRects(const TRect& Src_Rect, const TRect& Dst_Rect);
  void SetSizes();
  void SetKernels(const TQelKernelBase* L_Kernel, const TQelKernelBase* C_Kernel);
  bool Init(const TQelPictureBase& Src, const TQelPictureBase& Dst);
  bool InitScaling(const TQelPictureBase& Src);
  // What the slices and the line caches of a scaling hold, in values and bytes per line.
  struct TSliceSizes {
    int32_t values = 0, srcBytes = 0, blend = 0, ssalpha = 0;
  };
  bool InitPlanarScaling(const TQelPictureBase& Src, const TResampleLoops& loops, TSliceSizes& sizes);
  bool InitPackedScaling(const TQelPictureBase& Src, const TResampleLoops& loops, TSliceSizes& sizes);
  bool AllocSlices(int32_t b, int32_t shift, int32_t d);
  bool AllocCaches(int32_t values, int32_t srcBytes);
  void Release();
  bool Fits(const TQelPictureBase& Src, const TQelPictureBase& Dst) const;

  void ScaleSlicePlanar(const TQelPictureBase& Src, const TQelPictureBase& Dst, int mp_index);
  void ScaleSlicePacked(const TQelPictureBase& Src, const TQelPictureBase& Dst, int mp_index);
  void MoveSlice(const TQelPictureBase& Src, const TQelPictureBase& Dst, int mp_index);
  void MoveSlicePlanar(const TQelPictureBase& Src, const TQelPictureBase& Dst, const TBufferContext& s);
  // One plane's source rectangle and banks.
  struct TPlanePass {
    const uint8_t* rows;  // the rectangle's first byte on line 0
    ptrdiff_t stride;
    int32_t srcBytes;  // bytes of one source line
    const TFilterBank* vbank;
    const TFilterBank* hbank;  // nullptr: the width does not change
    int32_t dstWidth;          // output pixels (4-byte groups for the packed 4:2:2 layouts)
    int32_t clipL, clipH;
  };
  // Output line y of one plane: its vertical filter over the filtered source lines it reads.
  void ScaleLine(const TPlanePass& pass, int32_t y, TResampleLineCache& cache, uint8_t* out) const {
    const TFilterDescriptor& d = pass.vbank->filters[y];
    const int16_t* const* lines = cache.Lines(d, [&](int32_t line, int16_t* to) {
      VProc(cache.Source(pass.rows + line * pass.stride, pass.srcBytes), to, pass.dstWidth,
            pass.hbank ? pass.hbank->filters : nullptr);
    });
    HProc(lines, out, pass.dstWidth, &d, pass.clipL, pass.clipH);
  }

  TRect source_rect{}, dest_rect{};
  int32_t source_width = 0, source_height = 0, dest_width = 0, dest_height = 0;
  TRect source_ssrect{}, dest_ssrect{};
  int32_t source_sswidth = 0, source_ssheight = 0, dest_sswidth = 0, dest_ssheight = 0;
  float scale_x = 0, scale_y = 0;
  bool no_scaling = false;
  std::unique_ptr<TQelKernelBase> own_kernel;
  const TQelKernelBase* YAKernel = nullptr;
  const TQelKernelBase* UVKernel = nullptr;
  std::vector<uint8_t> Sca_Plane;
  int32_t Sca_LineSize = 0;
  // The V plane reads the U plane's banks and the alpha plane the luma plane's.
  TFilterBank Bank_Hy, Bank_Hu, Bank_Wy, Bank_Wu;
  std::vector<uint8_t> FBuffer_mem;
  std::vector<TBufferContext> buffers;
  std::vector<TResampleLineCache> caches;  // one per slice
  bool FEmpty = false;
  bool FInitialized = false;
  bool FTried = false;
  bool Falpha_lsb = false;
  TSubSampleProc SSProc = nullptr;
  THLineProc HProc = nullptr;
  TVLineProc VProc = nullptr;
  int32_t Comps = 1;   // 16-bit values per pixel of a filtered line
  int32_t Groups = 1;  // pixels per 4-byte group (2 for the packed 4:2:2 layouts)
  TScaleProc scaler_proc = nullptr;
  int nb_slice = 0;
  int FMinSliceShift = 0;
  EPixelFormat FFormat = PFMT_UNKNOWN;
  ITaskPool* FPool = nullptr;
  const TResampleLoops* FLoops = nullptr;
};
