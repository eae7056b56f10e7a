#pragma once
// One scaler context of the cache, made for exactly one conversion: source size and
// format, destination size and format, and the scaler flags.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct SwsContext;

struct TRescaler_cache_record {
  int srcW = 0;
  int srcH = 0;
  AVPixelFormat srcFormat = AV_PIX_FMT_NONE;
  int dstW = 0;
  int dstH = 0;
  AVPixelFormat dstFormat = AV_PIX_FMT_NONE;
  int flags = 0;

  bool operator==(const TRescaler_cache_record&) const = default;
};

class TRescaler_Cache_Entry {
 public:
  explicit TRescaler_Cache_Entry(const TRescaler_cache_record& record);
  ~TRescaler_Cache_Entry();
  TRescaler_Cache_Entry(const TRescaler_Cache_Entry&) = delete;
  TRescaler_Cache_Entry& operator=(const TRescaler_Cache_Entry&) = delete;

  // Makes the context when there is none yet; true when one exists afterwards.
  // EMediaUnavailable when libswscale is not loaded.
  bool Init();

  // The context, for one thread at a time; counts a use.
  SwsContext* sws_context();
  // sws_scale through the context, one caller at a time (a context keeps working
  // buffers); counts a use. The slice's height scaled, as sws_scale returns it.
  int scale(const uint8_t* const src[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t* const dst[],
            const int dstStride[]);

  const TRescaler_cache_record& record() const { return Frecord; }
  int32_t FHash() const { return Fhash; }
  int64_t FUsage_Count() const { return Fusage_count.load(std::memory_order_relaxed); }
  // Orders entries by hash: negative when other's hash is lower.
  int Compare(const TRescaler_Cache_Entry& other) const;

  static int32_t Hash(const TRescaler_cache_record& r);

 private:
  struct TSwsFree {
    void operator()(SwsContext* c) const;
  };

  const TRescaler_cache_record Frecord;
  const int32_t Fhash;
  std::atomic<int64_t> Fusage_count{0};
  std::mutex Fuse;  // one scaling at a time
  std::unique_ptr<SwsContext, TSwsFree> FswsContext;
};
