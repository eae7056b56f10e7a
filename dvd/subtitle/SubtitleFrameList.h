#pragma once
// The time-ordered subtitle frames of one stream, walked from the first frame on.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TAbstractSubtitleFrame {
 public:
  TAbstractSubtitleFrame(int64_t FromMs = 0, int64_t DurationMs = 0) : FromMs(FromMs), DurationMs(DurationMs) {}
  virtual ~TAbstractSubtitleFrame() = default;
  // The frame's plain text; false when it has none.
  virtual bool RenderText(QString& Text) const;

  int64_t FromMs;
  int64_t DurationMs;
};

class TSubtitleFrameList {
 public:
  int Count() const { return static_cast<int>(FFrames.size()); }
  // Null outside 0 .. Count - 1.
  TAbstractSubtitleFrame* Items(int Index) const;
  TAbstractSubtitleFrame* Add(std::unique_ptr<TAbstractSubtitleFrame> Frame);
  // Sorts by start (stable) and makes the first frame current.
  void Init();
  bool have_remaining_frame() const { return FCurrent < Count(); }
  TAbstractSubtitleFrame* current_frame() const { return Items(FCurrent); }
  // Start of the current frame in microseconds; INT64_MAX when none is left.
  int64_t next_stt_pts() const;
  void next_frame();

 private:
  std::vector<std::unique_ptr<TAbstractSubtitleFrame>> FFrames;
  int FCurrent = 0;
};
