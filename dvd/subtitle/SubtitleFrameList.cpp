#include "dvd/subtitle/SubtitleFrameList.h"

#include <algorithm>
#include <limits>

bool TAbstractSubtitleFrame::RenderText(QString&) const { return false; }

TAbstractSubtitleFrame* TSubtitleFrameList::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FFrames[static_cast<size_t>(Index)].get() : nullptr;
}

TAbstractSubtitleFrame* TSubtitleFrameList::Add(std::unique_ptr<TAbstractSubtitleFrame> Frame) {
  FFrames.push_back(std::move(Frame));
  return FFrames.back().get();
}

void TSubtitleFrameList::Init() {
  std::stable_sort(FFrames.begin(), FFrames.end(), [](const auto& a, const auto& b) { return a->FromMs < b->FromMs; });
  FCurrent = 0;
}

int64_t TSubtitleFrameList::next_stt_pts() const {
  const TAbstractSubtitleFrame* frame = current_frame();
  if (!frame) return std::numeric_limits<int64_t>::max();
  // Saturating: a start that far out is never reached anyway.
  constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 1000;
  return std::clamp(frame->FromMs, -limit, limit) * 1000;
}

void TSubtitleFrameList::next_frame() {
  if (FCurrent < Count()) ++FCurrent;
}
