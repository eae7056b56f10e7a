#include "fuzz/PulldownFuzz.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "media/pulldown/Pulldown.h"

namespace {

// Building the flag table is the slow part: each rate pair is made once, and init
// starts each input afresh on the table already built.
TPulldown& Started(unsigned pick, bool tff) {
  static const std::array<std::pair<double, double>, 4> kRates = {
      {{30000.0 / 1001, 24000.0 / 1001}, {29.97, 25}, {59.94, 47.952}, {25, 25}}};
  static std::array<std::unique_ptr<TPulldown>, 8> made;
  auto& p = made[pick % 4 * 2 + tff];
  if (!p) p = std::make_unique<TPulldown>(kRates[pick % 4].first, kRates[pick % 4].second);
  p->init(tff);
  return *p;
}

bool PictureStartAt(std::span<const std::uint8_t> s, std::size_t i) {
  return i + 3 < s.size() && s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0;
}

}  // namespace

int FuzzPulldown(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t how = data[0];
  TPulldown& pulldown = Started(how & 3, how & 4);
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  // High nibble 0: a packet per picture, cut before each picture start code after the
  // first, as FFmpeg's parser cuts; else pieces of a fixed size.
  const std::size_t piece = (how >> 4) ? std::size_t{1} << (how >> 4) : 0;
  std::size_t begin = 0;
  while (begin < stream.size()) {
    std::size_t end = begin + 1;
    if (piece) {
      end = std::min(stream.size(), begin + piece);
    } else {
      while (end < stream.size() && !PictureStartAt(stream, end)) ++end;
    }
    const std::size_t n = end - begin;
    auto packet = std::make_unique<std::uint8_t[]>(n);
    std::copy(stream.begin() + begin, stream.begin() + end, packet.get());
    pulldown.ApplyPulldown(std::span<std::uint8_t>(packet.get(), n));
    begin = end;
  }
  return 0;
}
