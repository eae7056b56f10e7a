// The texts and factor lists that show a disc's write speeds.
#include <algorithm>
#include <cmath>
#include <charconv>

#include "drive/mmc/MediaIdentifier.h"

namespace {

// "%.1f" followed by suffix, with "." whatever the process locale says.
std::string OneDecimal(float factor, const char* suffix) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, double(factor), std::chars_format::fixed, 1);
  return std::string(buf, end.ptr) + suffix;
}

std::string Whole(float factor, const char* suffix) { return std::to_string(int(std::nearbyint(factor))) + suffix; }

void EraseAll(std::string& s, const std::string& what) {
  for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
}

// The factor text of speed s on a disc of the given family; empty for other families.
std::string FactorText(e_media_type type, uint32_t s, const char* suffix) {
  switch (type) {
    case MT_CD: return Whole(TMediaIdentifier::CdSpeedFactor(s), suffix);
    case MT_DVD: return OneDecimal(TMediaIdentifier::DvdSpeedFactor(s), suffix);
    case MT_HDDVD: return Whole(TMediaIdentifier::HdDvdSpeedFactor(s), suffix);
    case MT_BD: return Whole(TMediaIdentifier::BdSpeedFactor(s), suffix);
    default: return {};
  }
}

}  // namespace

int TMediaIdentifier::WriteSpeedFloatList(float* buf, int count) const {
  if (FMediaType != MT_CD && FMediaType != MT_DVD && FMediaType != MT_BD) return 0;
  int counted = 0;
  for (uint32_t s : SpeedList) {
    if (s == 0 || s > 65534) continue;
    if (buf != nullptr && counted < count) buf[counted] = FactorOf(s);
    ++counted;
    if (buf != nullptr && count > 0 && counted == count) return counted;
  }
  return counted;
}

std::string TMediaIdentifier::WriteSpeedList() const {
  // This list never names HD DVD speeds.
  if (FMediaType == MT_HDDVD) return {};
  std::vector<std::string> texts;
  for (uint32_t s : SpeedList) {
    if (s == 0 || s >= 65535) continue;
    const std::string text = FactorText(FMediaType, s, "x ");
    if (text.empty()) continue;
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
  }
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ",") + t;
  EraseAll(out, ".0");
  return out;
}

int TMediaIdentifier::WriteSpeedStringList(std::vector<TSpeedText>& list) const {
  int added = 0;
  for (uint32_t s : SpeedList) {
    if (s < 1 || s > 65534) continue;
    std::string text = FactorText(FMediaType, s, "x");
    if (text.empty()) continue;
    EraseAll(text, ".0");
    list.push_back({text, s});
    ++added;
  }
  return added;
}

int TMediaIdentifier::WriteSpeedStringListWithSpeed(std::vector<TSpeedFactorText>& list) const {
  int count = 0;
  for (uint32_t s : SpeedList) {
    if (s == 0 || s >= 65535) continue;
    std::string text = FactorText(FMediaType, s, "x ");
    if (text.empty()) continue;
    EraseAll(text, ".0");
    ++count;
    const bool known =
        std::any_of(list.begin(), list.end(), [&](const TSpeedFactorText& item) { return item.Text == text; });
    if (!known) list.push_back({text, FactorOf(s)});
  }
  return count;
}
