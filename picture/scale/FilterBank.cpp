#include "picture/scale/FilterBank.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A bank past this size is a geometry no picture has.
constexpr int64_t kMaxBankBytes = int64_t(1) << 30;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Fills one filter while keeping its taps within the reservation.
class TFilterWriter {
 public:
  TFilterWriter(TFilterBank& bank, int32_t index)
      : desc_(bank.filters[index / bank.filter_per_desc]),
        f_(index % bank.filter_per_desc),
        capacity_(bank.filter_tap_count) {}

  int32_t Count() const { return count_; }
  int32_t& Pos(int32_t tap) { return desc_.pos_weight[tap * 2 * desc_.n_filter + f_]; }
  int32_t& Weight(int32_t tap) { return desc_.pos_weight[tap * 2 * desc_.n_filter + desc_.n_filter + f_]; }

  // False when the reservation is full: the weight is then left out and the
  // normalisation makes up for it.
  bool Add(int32_t p, int32_t w) {
    if (count_ > 0 && Pos(count_ - 1) == p) {
      Weight(count_ - 1) = std::clamp(Weight(count_ - 1) + w, -FILTER_WEIGHT_LIMIT, FILTER_WEIGHT_LIMIT);
      return true;
    }
    if (count_ >= capacity_) return false;
    Pos(count_) = p;
    Weight(count_) = w;
    ++count_;
    return true;
  }
  void DropLast() {
    --count_;
    Pos(count_) = 0;
    Weight(count_) = 0;
  }
  void Finish() { desc_.max_tap = std::max(desc_.max_tap, count_); }

 private:
  TFilterDescriptor& desc_;
  int32_t f_;
  int32_t capacity_;
  int32_t count_ = 0;
};

// The taps a filter reserves and the half width h of its window.
int64_t TapCount(const TQelKernelBase& kernel, bool down, double fscale, int64_t samples, double& h) {
  // Enlarging keeps the kernel's whole support; shrinking widens it by the factor.
  h = double(kernel.Width()) * std::max(fscale, 1.0);
  int64_t taps = int64_t(std::ceil(2 * h)) + (down ? 1 : 2);
  const int32_t wclip = kernel.Width_Clip();
  if (down) {
    if (wclip > 0 && wclip < taps) taps = wclip, h = taps / 2.0 - 1;
  } else if (wclip > 0) {
    const int32_t clip = std::max(wclip, 2);
    if (taps > clip) taps = clip, h = taps / 2.0 - 1;
  }
  // Clamped positions merge, so a filter never holds more taps than the source has samples.
  return std::clamp<int64_t>(taps, 1, samples);
}

// One output's window over the source.
struct TWindow {
  double center, h;
  float scale;
  bool down;
  int32_t first, last, stride;
};

// A window's sample, clamped positions merged: position, exact weight, rounded weight.
struct TSample {
  int32_t p;
  double exact;
  int32_t rounded;
};

// The kernel sampled over the window into samples; returns the sum of the weights.
double SampleWindow(const TQelKernelBase& kernel, const TWindow& win, std::vector<TSample>& samples) {
  const double left = std::floor(win.center - win.h);
  const double right = win.down ? std::max(std::ceil(win.center + win.h), left) : std::ceil(win.center + win.h);
  samples.clear();
  double total = 0;
  for (double j = left; j <= right; ++j) {
    const double v = win.down ? double(kernel.Filter(float((win.center - j) * win.scale))) * win.scale
                              : double(kernel.Filter(float(win.center - j)));
    const int32_t p = int32_t(std::clamp<double>(j, win.first, win.last)) * win.stride;
    if (!samples.empty() && samples.back().p == p)
      samples.back().exact += v;
    else
      samples.push_back({p, v, 0});
    total += v;
  }
  return total;
}

// The sampled kernel rarely adds up to one (a box over 2.67 samples covers three): the
// weights are scaled to add up to one, rounded, and the rounding is made up by moving the
// weights that rounded furthest by one, so each stays within one of its exact value.
void RoundWeights(std::vector<TSample>& samples, double total, int32_t one) {
  const double norm = std::isfinite(total) && std::abs(total) > 1e-6 ? one / total : one;
  int32_t rounded = 0;
  for (TSample& t : samples) {
    t.exact = std::clamp<double>(t.exact * norm, -FILTER_WEIGHT_LIMIT, FILTER_WEIGHT_LIMIT);
    t.rounded = int32_t(std::nearbyint(t.exact));
    rounded += t.rounded;
  }
  for (size_t n = 0; n < samples.size() && rounded != one; ++n) {
    const int32_t step = rounded < one ? 1 : -1;
    auto furthest = std::max_element(samples.begin(), samples.end(), [&](const TSample& x, const TSample& y) {
      return (x.exact - x.rounded) * step < (y.exact - y.rounded) * step;
    });
    furthest->rounded += step;
    rounded += step;
  }
}

// The rounded weights into the filter; middle is the position an empty filter takes.
void WriteFilter(TFilterWriter& w, const std::vector<TSample>& samples, int32_t middle, int32_t one) {
  int32_t sum = -one;
  for (const TSample& t : samples) {
    // Zero weights inside a filter stay, so its positions are consecutive samples.
    if (t.rounded == 0 && w.Count() == 0) continue;
    const int32_t wt = std::clamp(t.rounded, -FILTER_WEIGHT_LIMIT, FILTER_WEIGHT_LIMIT);
    if (w.Add(t.p, wt)) sum += wt;
  }
  // What taps past the reservation or the weight bound leave out goes to the middle tap.
  if (w.Count() == 0) {
    w.Add(middle, one);
  } else if (sum != 0) {
    const int32_t mid = (w.Count() - 1) / 2;
    w.Weight(mid) = std::clamp(w.Weight(mid) - sum, -FILTER_WEIGHT_LIMIT, FILTER_WEIGHT_LIMIT);
  }
  while (w.Count() > 1 && w.Weight(w.Count() - 1) == 0) w.DropLast();
  w.Finish();
}

}  // namespace

void FreeFilterBank(TFilterBank& bank) { bank = TFilterBank{}; }

bool AllocFilterBank(TFilterBank& bank, int32_t filters, int32_t taps, int32_t filter_per_desc, bool zero_fill) {
  FreeFilterBank(bank);
  if (filters <= 0) return true;
  const int32_t per = filter_per_desc <= 0 ? 1 : filter_per_desc;
  const int64_t descs = (int64_t(filters) + per - 1) / per;
  const int64_t descTaps = int64_t(std::max(taps, 1)) * per;
  const int64_t head = descs * int64_t(sizeof(TFilterDescriptor));
  // The vector loops read up to 32 bytes past a descriptor's last tap.
  const int64_t size = head + descs * descTaps * 8 + 32;
  if (size > kMaxBankBytes) return false;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size_t(size)]);
  if (!block) return false;
  if (zero_fill) std::memset(block.get(), 0, size_t(size));
  bank.desc_count = int32_t(descs);
  bank.filter_per_desc = per;
  bank.filter_tap_count = std::max(taps, 1);
  bank.desc_tap_count = int32_t(descTaps);
  bank.alloc_size = size;
  bank.filters = reinterpret_cast<TFilterDescriptor*>(block.get());
  auto* area = reinterpret_cast<int32_t*>(block.get() + head);
  for (int64_t i = 0; i < descs; ++i) {
    TFilterDescriptor& d = bank.filters[i];
    d.alloc_count = int32_t(2 * descTaps);
    d.n_filter = per;
    if (zero_fill) d.max_tap = 0;
    d.pos_weight = area + i * 2 * descTaps;
  }
  bank.block = std::move(block);
  return true;
}

bool BuildFilterBank(int32_t src_first, int32_t src_last, int32_t dst_count, float scale, const TQelKernelBase& kernel,
                     int32_t stride, int32_t lanes, TFilterBank& bank, int32_t bits) {
  std::lock_guard lock(kernel.Cs());
  const int64_t started = Now();
  auto timed = [&](bool result) {
    const_cast<TQelKernelBase&>(kernel).AddBuildTime(started, Now());
    return result;
  };
  if (dst_count <= 0) {
    AllocFilterBank(bank, 0, 0, lanes, true);
    return false;
  }
  const int32_t one = 1 << bits;
  if (src_last == src_first) {
    if (!AllocFilterBank(bank, dst_count, 1, lanes, true)) return timed(false);
    for (int32_t i = 0; i < dst_count; ++i) {
      TFilterWriter w(bank, i);
      w.Add(src_first * stride, one);
      w.Finish();
    }
    return timed(true);
  }
  if (scale == 0 || !std::isfinite(scale) || src_last < src_first) {
    AllocFilterBank(bank, 0, 0, lanes, true);
    return scale == 0;
  }

  const bool down = scale < 1;
  const double fscale = 1.0 / scale;
  double h = 0;
  const int64_t taps = TapCount(kernel, down, fscale, int64_t(src_last) - src_first + 1, h);
  if (!AllocFilterBank(bank, dst_count, int32_t(taps), lanes, true)) return timed(false);

  std::vector<TSample> samples;
  for (int32_t i = 0; i < dst_count; ++i) {
    TFilterWriter w(bank, i);
    const double center = (i + 0.5) * fscale + (src_first - 0.5);
    const double total = SampleWindow(kernel, {center, h, scale, down, src_first, src_last, stride}, samples);
    RoundWeights(samples, total, one);
    WriteFilter(w, samples, int32_t(std::clamp<double>(std::floor(center), src_first, src_last)) * stride, one);
  }
  return timed(true);
}
