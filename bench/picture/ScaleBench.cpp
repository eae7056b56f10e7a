// Scaling of YUV 4:2:0 frames, 1080p to 576p and back, in bilinear, bicubic and Lanczos 3:
// MPix/s of output for our loops per variant, at one thread and on the pool, beside
// libswscale with its vector code and with its C code (bit-exact, accurate rounding), and
// OpenCV's cv::resize at one thread when it is built in (its nearest filters: linear, cubic
// a = -0.75 and Lanczos 4; its linear does not widen when shrinking). Our runs also report
// their PSNR against libswscale's C code on the same frame.
#include "foundation/tasks/TaskPool.h"
#include "picture/core/Picture.h"
#include "picture/scale/QelKernels.h"
#include "picture/scale/ResamplerContext.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <string>

#ifdef FENWIX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

struct TSize {
  int32_t w, h;
  const char* name;
};
constexpr TSize kHd{1920, 1080, "1080p"}, kSd{720, 576, "576p"};

struct TFilter {
  const char* name;
  int kernel;  // index of the own kernel class
  int sws;
  int cv;  // cv::InterpolationFlags
};
const TFilter kFilters[] = {
    {"bilinear", 2, SWS_BILINEAR, 1}, {"bicubic", 7, SWS_BICUBIC, 2}, {"lanczos3", 9, SWS_LANCZOS, 4}};

// Gradients with noise.
class TFrames {
 public:
  TFrames(TSize from, TSize to) {
    AllocPicture(src, from.w, from.h, PFMT_YUV420P, false, false);
    AllocPicture(dst, to.w, to.h, PFMT_YUV420P, false, false);
    uint32_t seed = 1;
    for (int plane = 0; plane < 3; ++plane) {
      const int32_t lines = plane == 0 ? from.h : from.h / 2;
      for (int32_t line = 0; line < lines; ++line) {
        uint8_t* p = src.data[plane] + intptr_t(line) * src.linesize[plane];
        for (int32_t x = 0; x < src.linesize[plane]; ++x) {
          seed = seed * 1664525u + 1013904223u;
          p[x] = uint8_t((x + line) / 8 + (seed >> 29));
        }
      }
    }
  }
  ~TFrames() {
    FreePicture(src);
    FreePicture(dst);
  }
  TQelPictureBase src{}, dst{};
};

void SetRate(benchmark::State& state, TSize to) {
  state.counters["MPix/s"] = benchmark::Counter(to.w * to.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

SwsContext* SwsFor(TSize from, TSize to, const TFilter& f, bool vector) {
  av_force_cpu_flags(vector ? -1 : 0);
  // Keys a = -0.5 (B = 0, C = 0.5), as our cubic.
  double params[2] = {0, 0.5};
  SwsContext* ctx = sws_getContext(from.w, from.h, AV_PIX_FMT_YUV420P, to.w, to.h, AV_PIX_FMT_YUV420P,
                                   f.sws | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr,
                                   f.sws == SWS_BICUBIC ? params : nullptr);
  av_force_cpu_flags(-1);
  return ctx;
}

// PSNR of the luma and chroma planes together.
double Psnr(const TQelPictureBase& a, const TQelPictureBase& b, TSize size) {
  double se = 0, n = 0;
  for (int plane = 0; plane < 3; ++plane) {
    const int32_t w = plane == 0 ? size.w : size.w / 2, h = plane == 0 ? size.h : size.h / 2;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x, ++n) {
        const double d =
            a.data[plane][intptr_t(y) * a.linesize[plane] + x] - b.data[plane][intptr_t(y) * b.linesize[plane] + x];
        se += d * d;
      }
  }
  return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * n / se);
}

void Ours(benchmark::State& state, TSize from, TSize to, const TFilter& f, ESimdLevel level, bool pool) {
  TFrames frames(from, to);
  TTaskPool one(1);
  const auto kernel = CreateKernel(f.kernel);
  TResampler_Context ctx(PictureRect(frames.src), PictureRect(frames.dst), kernel.get());
  ctx.UseLoops(*ResampleLoopsAt(level));
  ctx.SetTaskPool(pool ? static_cast<ITaskPool&>(GlobalTaskPool()) : one);
  for (auto _ : state) {
    ctx.Scale(frames.src, frames.dst);
    benchmark::ClobberMemory();
  }
  state.counters["slices"] = double(ctx.Slices().size());
  TFrames reference(from, to);
  SwsContext* sws = SwsFor(from, to, f, false);
  sws_scale(sws, frames.src.data, frames.src.linesize, 0, from.h, reference.dst.data, reference.dst.linesize);
  sws_freeContext(sws);
  state.counters["dB_vs_swscale"] = Psnr(frames.dst, reference.dst, to);
  SetRate(state, to);
}

void Swscale(benchmark::State& state, TSize from, TSize to, const TFilter& f, bool vector) {
  TFrames frames(from, to);
  SwsContext* ctx = SwsFor(from, to, f, vector);
  for (auto _ : state) {
    sws_scale(ctx, frames.src.data, frames.src.linesize, 0, from.h, frames.dst.data, frames.dst.linesize);
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
  SetRate(state, to);
}

#ifdef FENWIX_BENCH_OPENCV
void OpenCv(benchmark::State& state, TSize from, TSize to, const TFilter& f) {
  TFrames frames(from, to);
  cv::setNumThreads(1);
  cv::Mat src[3], dst[3];
  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane == 0 ? 0 : 1;
    src[plane] =
        cv::Mat(from.h >> shift, from.w >> shift, CV_8UC1, frames.src.data[plane], size_t(frames.src.linesize[plane]));
    dst[plane] =
        cv::Mat(to.h >> shift, to.w >> shift, CV_8UC1, frames.dst.data[plane], size_t(frames.dst.linesize[plane]));
  }
  for (auto _ : state) {
    for (int plane = 0; plane < 3; ++plane) cv::resize(src[plane], dst[plane], dst[plane].size(), 0, 0, f.cv);
    benchmark::ClobberMemory();
  }
  SetRate(state, to);
}
#endif

const int kRegistered = [] {
  for (auto [from, to] : {std::pair{kHd, kSd}, std::pair{kSd, kHd}})
    for (const TFilter& f : kFilters) {
      const std::string name = std::string(from.name) + ">" + to.name + "/" + f.name;
      for (ESimdLevel level : {SIMD_PLAIN, SIMD_SSE41, SIMD_AVX2}) {
        if (!ResampleLoopsAt(level)) continue;
        for (bool pool : {false, true})
          benchmark::RegisterBenchmark((name + "/ours-" + SimdLevelName(level) + (pool ? "-pool" : "-1thread")).c_str(),
                                       Ours, from, to, f, level, pool)
              ->UseRealTime();
      }
      benchmark::RegisterBenchmark((name + "/swscale").c_str(), Swscale, from, to, f, true)->UseRealTime();
      benchmark::RegisterBenchmark((name + "/swscale-C").c_str(), Swscale, from, to, f, false)->UseRealTime();
#ifdef FENWIX_BENCH_OPENCV
      benchmark::RegisterBenchmark((name + "/opencv-1thread").c_str(), OpenCv, from, to, f)->UseRealTime();
#endif
    }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
