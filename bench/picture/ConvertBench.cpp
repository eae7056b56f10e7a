// Colour conversion of 1920x1080 frames in MPix/s: our converters per kernel variant, and
// libswscale and libyuv, each with its vector code and with its C code, on the same paths.
#include "picture/convert/ColorConverters.h"
#include "picture/core/Picture.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>

extern "C" {
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

using TLibyuvCall = std::function<void(const TQelPictureBase& s, const TQelPictureBase& d)>;

struct TPath {
  const char* name;
  EPixelFormat src, dst;
  AVPixelFormat ffSrc, ffDst;
  TLibyuvCall libyuv;
};

const TPath kPaths[] = {
    {"YUV420P>BGRA32", PFMT_YUV420P, PFMT_BGRA32, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA,
     [](const TQelPictureBase& s, const TQelPictureBase& d) {
       libyuv::I420ToARGB(s.data[0], s.linesize[0], s.data[1], s.linesize[1], s.data[2], s.linesize[2], d.data[0],
                          d.linesize[0], kWidth, kHeight);
     }},
    {"BGRA32>YUV420P", PFMT_BGRA32, PFMT_YUV420P, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P,
     [](const TQelPictureBase& s, const TQelPictureBase& d) {
       libyuv::ARGBToI420(s.data[0], s.linesize[0], d.data[0], d.linesize[0], d.data[1], d.linesize[1], d.data[2],
                          d.linesize[2], kWidth, kHeight);
     }},
    {"RGB24>YUV420P", PFMT_RGB24, PFMT_YUV420P, AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV420P,
     [](const TQelPictureBase& s, const TQelPictureBase& d) {
       libyuv::RAWToI420(s.data[0], s.linesize[0], d.data[0], d.linesize[0], d.data[1], d.linesize[1], d.data[2],
                         d.linesize[2], kWidth, kHeight);
     }},
    {"NV12>YUV420P", PFMT_NV12, PFMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P,
     [](const TQelPictureBase& s, const TQelPictureBase& d) {
       libyuv::NV12ToI420(s.data[0], s.linesize[0], s.data[1], s.linesize[1], d.data[0], d.linesize[0], d.data[1],
                          d.linesize[1], d.data[2], d.linesize[2], kWidth, kHeight);
     }},
    {"YUYV422>YUV420P", PFMT_YUYV422, PFMT_YUV420P, AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUV420P,
     [](const TQelPictureBase& s, const TQelPictureBase& d) {
       libyuv::YUY2ToI420(s.data[0], s.linesize[0], d.data[0], d.linesize[0], d.data[1], d.linesize[1], d.data[2],
                          d.linesize[2], kWidth, kHeight);
     }},
    {"YUV422P>YUV420P", PFMT_YUV422P, PFMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV420P,
     [](const TQelPictureBase& s, const TQelPictureBase& d) {
       libyuv::I422ToI420(s.data[0], s.linesize[0], s.data[1], s.linesize[1], s.data[2], s.linesize[2], d.data[0],
                          d.linesize[0], d.data[1], d.linesize[1], d.data[2], d.linesize[2], kWidth, kHeight);
     }},
};

// A frame of gradients with noise over every plane.
class TFrames {
 public:
  explicit TFrames(const TPath& path) {
    AllocPicture(src, kWidth, kHeight, path.src, false, false);
    AllocPicture(dst, kWidth, kHeight, path.dst, false, false);
    uint32_t seed = 1;
    for (int plane = 0; plane < 4 && src.data[plane]; ++plane) {
      const int32_t lines = plane == 0 ? kHeight : kHeight >> PixelFormatRow(path.src).y_chroma_shift;
      for (int32_t line = 0; line < lines; ++line) {
        uint8_t* p = src.data[plane] + static_cast<intptr_t>(line) * src.linesize[plane];
        for (int32_t x = 0; x < src.linesize[plane]; ++x) {
          seed = seed * 1664525u + 1013904223u;
          p[x] = static_cast<uint8_t>((x + line) / 8 + (seed >> 29));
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

// One pair of frames per path for all its benchmarks: where a frame lies changes the
// cache-set and 4 KiB-alias pattern of its lines against the others, and with fresh
// frames per benchmark that differed by order of allocation, by up to a third.
TFrames& FramesOf(const TPath& path) {
  static std::map<const TPath*, std::unique_ptr<TFrames>> frames;
  std::unique_ptr<TFrames>& f = frames[&path];
  if (!f) {
    f = std::make_unique<TFrames>(path);
  }
  return *f;
}

void SetRate(benchmark::State& state) {
  state.counters["MPix/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state, const TPath& path, ESimdLevel level) {
  TFrames& frames = FramesOf(path);
  std::unique_ptr<TColorConverterBase> converter = TColorConverters::Converter(path.src, path.dst);
  converter->UseKernels(*ConvertKernelsAt(level));
  for (auto _ : state) {
    converter->Convert(frames.src, frames.dst, 0, kHeight);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

// Unscaled paths, as a caller that only converts would ask for them.
void Swscale(benchmark::State& state, const TPath& path, bool vector) {
  TFrames& frames = FramesOf(path);
  av_force_cpu_flags(vector ? -1 : 0);
  SwsContext* ctx =
      sws_getContext(kWidth, kHeight, path.ffSrc, kWidth, kHeight, path.ffDst, SWS_POINT, nullptr, nullptr, nullptr);
  av_force_cpu_flags(-1);
  for (auto _ : state) {
    sws_scale(ctx, frames.src.data, frames.src.linesize, 0, kHeight, frames.dst.data, frames.dst.linesize);
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
  SetRate(state);
}

void Libyuv(benchmark::State& state, const TPath& path, bool vector) {
  TFrames& frames = FramesOf(path);
  libyuv::MaskCpuFlags(vector ? -1 : 1);
  for (auto _ : state) {
    path.libyuv(frames.src, frames.dst);
    benchmark::ClobberMemory();
  }
  libyuv::MaskCpuFlags(-1);
  SetRate(state);
}

const int kRegistered = [] {
  for (const TPath& path : kPaths) {
    const std::string name = path.name;
    for (ESimdLevel level : {SIMD_PLAIN, SIMD_SSE41, SIMD_AVX2, SIMD_AVX512}) {
      if (ConvertKernelsAt(level)) {
        benchmark::RegisterBenchmark((name + "/ours-" + SimdLevelName(level)).c_str(), Ours, path, level);
      }
    }
    benchmark::RegisterBenchmark((name + "/swscale").c_str(), Swscale, path, true);
    benchmark::RegisterBenchmark((name + "/swscale-C").c_str(), Swscale, path, false);
    benchmark::RegisterBenchmark((name + "/libyuv").c_str(), Libyuv, path, true);
    benchmark::RegisterBenchmark((name + "/libyuv-C").c_str(), Libyuv, path, false);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
