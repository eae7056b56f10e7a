#pragma once
// A menu template as the title-set model asks of it: whether it holds anything, and how
// long its menus play for a title set.

#include <cstdint>

class TMenu_Template {
 public:
  virtual ~TMenu_Template();
  virtual bool Empty() const = 0;
  // Microseconds of menu for a title set of these chapter, audio and subtitle counts.
  virtual int64_t Estimate_duration(int chapter_count, int audio_stream_count, int subtitle_stream_count) const = 0;
};
