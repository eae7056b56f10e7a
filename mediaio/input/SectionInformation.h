#pragma once
// Timeline sections of an input file. Containers restart or jump their time stamps
// (joined recordings, captures, VOB sets); each stretch of steady times is a section.
// A section learns where it starts by reading ahead, and a packet time t of a section
// lies at t - base_DTS + DTS_Offset on the file's continuous timeline.

#include <cstdint>
#include <deque>
#include <vector>

#include "media/ff/AvOwners.h"

enum class TSection_State { SS_NEW, SS_DISCOVERING, SS_INITIALIZED, SS_CLOSED };

// Saturating, so times taken from a broken file cannot overflow.
int64_t AddTime(int64_t a, int64_t b);

struct TSection_Stream_Information {
  int64_t First_DTS = 0, Last_DTS = 0;
  int64_t Duration = 0;  // end of the last packet, from First_DTS
  bool initialized = false;
  int NoTiming_count = 0;

  // A first time starts the record; later ones are taken only within 3 s back and
  // 20 s forward of the latest.
  bool Update(int64_t t);
};

struct TSection_Global_Information {
  std::deque<TAvPacketPtr> Packets;  // read ahead, in reading order
  TSection_State state = TSection_State::SS_NEW;
  int64_t base_DTS = 0, DTS_Offset = 0;
  std::vector<TSection_Stream_Information> streams;

  explicit TSection_Global_Information(size_t stream_count) : streams(stream_count) {}
  // Moved, never copied: the queue owns its packets.
  TSection_Global_Information(TSection_Global_Information&&) = default;
  TSection_Global_Information& operator=(TSection_Global_Information&&) = default;
  TSection_Global_Information(const TSection_Global_Information&) = delete;
  TSection_Global_Information& operator=(const TSection_Global_Information&) = delete;

  // Whether time t of stream s belongs to this section (and records it when so). A new
  // section starts at t; while discovering, a stream not seen yet must come within 1 s
  // before or 35 s after the section's start.
  bool Accept(size_t s, int64_t t);
  // t on the timeline; the stream's record takes t on the way.
  int64_t TimelineTime(size_t s, int64_t t);
  // The largest of base_DTS and the latest times of the streams seen.
  int64_t LatestTime() const;
  void Reset();
};
