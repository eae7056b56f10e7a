#include "mediaio/input/AvSampleConverter.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// A sample in one of two domains: integers left-aligned in 64 bits, or floats.
struct TSample {
  bool is_float;
  int64_t i;
  double f;
};

template <class T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

TSample Read(AVSampleFormat packed, const uint8_t* p) {
  switch (packed) {
    case AV_SAMPLE_FMT_U8: return {false, static_cast<int64_t>(uint64_t(p[0] - 0x80) << 56), 0};
    case AV_SAMPLE_FMT_S16: return {false, static_cast<int64_t>(uint64_t(Load<int16_t>(p)) << 48), 0};
    case AV_SAMPLE_FMT_S32: return {false, static_cast<int64_t>(uint64_t(Load<int32_t>(p)) << 32), 0};
    case AV_SAMPLE_FMT_S64: return {false, Load<int64_t>(p), 0};
    case AV_SAMPLE_FMT_FLT: return {true, 0, Load<float>(p)};
    default: return {true, 0, Load<double>(p)};
  }
}

int64_t RoundClip(double x, int bits) {
  const double top = std::ldexp(1.0, bits - 1);
  const double r = std::nearbyint(x * top);
  if (std::isnan(r)) return 0;  // a broken float file must not reach an undefined cast
  if (r >= top) return static_cast<int64_t>(top) - 1;
  if (r < -top) return -static_cast<int64_t>(top);
  return static_cast<int64_t>(r);
}

void Write(AVSampleFormat out, const TSample& s, uint8_t* p) {
  switch (out) {
    case AV_SAMPLE_FMT_U8: p[0] = static_cast<uint8_t>((s.is_float ? RoundClip(s.f, 8) : s.i >> 56) + 0x80); break;
    case AV_SAMPLE_FMT_S16: Store<int16_t>(p, static_cast<int16_t>(s.is_float ? RoundClip(s.f, 16) : s.i >> 48)); break;
    case AV_SAMPLE_FMT_S32: Store<int32_t>(p, static_cast<int32_t>(s.is_float ? RoundClip(s.f, 32) : s.i >> 32)); break;
    case AV_SAMPLE_FMT_FLT:
      Store<float>(p, static_cast<float>(s.is_float ? s.f : std::ldexp(static_cast<double>(s.i), -63)));
      break;
    default: Store<double>(p, s.is_float ? s.f : std::ldexp(static_cast<double>(s.i), -63)); break;
  }
}

}  // namespace

bool IsAvOutputSampleFormat(AVSampleFormat f) {
  return f == AV_SAMPLE_FMT_U8 || f == AV_SAMPLE_FMT_S16 || f == AV_SAMPLE_FMT_S32 || f == AV_SAMPLE_FMT_FLT ||
         f == AV_SAMPLE_FMT_DBL;
}

AVSampleFormat AvPackedSampleFormat(AVSampleFormat f) {
  switch (f) {
    case AV_SAMPLE_FMT_U8P: return AV_SAMPLE_FMT_U8;
    case AV_SAMPLE_FMT_S16P: return AV_SAMPLE_FMT_S16;
    case AV_SAMPLE_FMT_S32P: return AV_SAMPLE_FMT_S32;
    case AV_SAMPLE_FMT_S64P: return AV_SAMPLE_FMT_S64;
    case AV_SAMPLE_FMT_FLTP: return AV_SAMPLE_FMT_FLT;
    case AV_SAMPLE_FMT_DBLP: return AV_SAMPLE_FMT_DBL;
    default: return f;
  }
}

int AvBytesPerSample(AVSampleFormat format) {
  switch (AvPackedSampleFormat(format)) {
    case AV_SAMPLE_FMT_U8: return 1;
    case AV_SAMPLE_FMT_S16: return 2;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_FLT: return 4;
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_DBL: return 8;
    default: return 0;
  }
}

bool AvSampleFormatIsPlanar(AVSampleFormat format) { return format != AvPackedSampleFormat(format); }

bool ConvertAvSamples(const AVFrame& frame, const TAvChannelMap& map, AVSampleFormat out, std::vector<uint8_t>& dest) {
  const auto in = static_cast<AVSampleFormat>(frame.format);
  const int in_size = AvBytesPerSample(in), out_size = AvBytesPerSample(out);
  const int channels = frame.ch_layout.nb_channels;
  if (!in_size || !IsAvOutputSampleFormat(out) || channels <= 0 || frame.nb_samples < 0) return false;
  const bool planar = AvSampleFormatIsPlanar(in);
  if (planar && (channels > AV_NUM_DATA_POINTERS && !frame.extended_data)) return false;
  for (const int c : map)
    if (c >= channels) return false;
  uint8_t* const* planes = frame.extended_data ? frame.extended_data : frame.data;
  for (int c = 0; c < (planar ? channels : 1); ++c)
    if (frame.nb_samples && !planes[c]) return false;

  const AVSampleFormat packed = AvPackedSampleFormat(in);
  const size_t start = dest.size(), stride = map.size() * out_size;
  dest.resize(start + stride * static_cast<size_t>(frame.nb_samples));
  uint8_t* o = dest.data() + start;
  const TSample silence{false, 0, 0};
  for (int n = 0; n < frame.nb_samples; ++n) {
    for (const int c : map) {
      if (c < 0) {
        Write(out, silence, o);
      } else {
        const uint8_t* p = planar ? planes[c] + static_cast<size_t>(n) * in_size
                                  : planes[0] + (static_cast<size_t>(n) * channels + c) * in_size;
        Write(out, Read(packed, p), o);
      }
      o += out_size;
    }
  }
  return true;
}

TAvChannelMap IdentityChannelMap(int channels) {
  TAvChannelMap map(static_cast<size_t>(std::max(channels, 0)));
  for (int c = 0; c < channels; ++c) map[static_cast<size_t>(c)] = c;
  return map;
}

TAvChannelMap FiveToSixChannelMap(const AVChannelLayout& layout) {
  if (layout.order != AV_CHANNEL_ORDER_NATIVE || layout.nb_channels != 5 || std::popcount(layout.u.mask) != 5)
    return {};
  const uint64_t places[6][2] = {{AV_CH_FRONT_LEFT, 0},
                                 {AV_CH_FRONT_RIGHT, 0},
                                 {AV_CH_FRONT_CENTER, 0},
                                 {AV_CH_LOW_FREQUENCY, 0},
                                 {AV_CH_SIDE_LEFT, AV_CH_BACK_LEFT},
                                 {AV_CH_SIDE_RIGHT, AV_CH_BACK_RIGHT}};
  TAvChannelMap map(6, -1);
  int index = 0, placed = 0;
  for (int bit = 0; bit < 64; ++bit) {
    const uint64_t ch = uint64_t(1) << bit;
    if (!(layout.u.mask & ch)) continue;
    for (int s = 0; s < 6; ++s)
      if ((ch == places[s][0] || ch == places[s][1]) && map[s] < 0) {
        map[s] = index;
        ++placed;
        break;
      }
    ++index;
  }
  return placed == 5 ? map : TAvChannelMap{};
}
