#pragma once
// Soft pulldown of an MPEG-2 video elementary stream: the pictures keep their coded
// data, their headers are rewritten so that a source rate plays at a higher target
// rate by repeating first fields (3:2 pulldown for 23.976 -> 29.97), and the group
// time codes count target frames.

#include <cstdint>
#include <span>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVPacket;

class TPulldown {
 public:
  // One entry per source picture in display order.
  static constexpr int kTableSize = 1'296'000;
  static constexpr uint8_t kRepeatFirstField = 0x01;
  static constexpr uint8_t kTopFieldFirst = 0x02;

  // Raises EQelError for a target that is not an MPEG-2 frame rate, or a target
  // below the source or more than 1.5 times it.
  TPulldown(double target_fps, double source_fps);

  // Builds the flag table (unless built for the same first field) and starts a new
  // stream; tff: the first picture shows its top field first.
  bool init(bool top_field_first);

  // Rewrites one picture's headers in place; true when its picture coding extension
  // was rewritten. Bytes it does not recognise, and headers cut off by the end of the
  // packet, are left alone.
  bool ApplyPulldown(std::span<uint8_t> packet);
  bool ApplyPulldown(AVPacket& packet);

  AVRational source_frame_rate() const { return Fsource_frame_rate; }
  AVRational target_frame_rate() const { return Ftarget_frame_rate; }
  double source_fps() const { return Fsource_fps; }
  double target_fps() const { return Ftarget_fps; }
  int rate() const { return Frate; }
  int rounded_rate() const { return Frounded_rate; }
  uint8_t drop_frame() const { return Fdrop_frame; }
  int64_t two_fields_duration() const { return Ftwo_fields_duration; }
  bool ready() const { return Fready; }
  // The flags of a source picture (display order); 0 outside the table.
  uint8_t flags(int64_t picture) const;
  // Fields of the pictures rewritten so far.
  int64_t field_count() const { return Ffield_count; }

 private:
  void BuildFlags(bool top_field_first);
  void PictureStart(std::span<const uint8_t> header);
  void SequenceHeader(std::span<uint8_t> header) const;
  bool PictureCodingExtension(std::span<uint8_t> ext);
  void GroupOfPictures(std::span<uint8_t> header);
  // The SMPTE frame number shown for a count of target frames (drop-frame counts skip
  // two numbers a minute at 29.97, four at 59.94, except every tenth minute).
  int64_t TimeCodeFrames(int64_t frames) const;

  AVRational Fsource_frame_rate{};
  AVRational Ftarget_frame_rate{};
  double Fsource_fps = 0;
  double Ftarget_fps = 0;
  int Frate = 0;  // MPEG-2 frame_rate_code of the target
  int Frounded_rate = 0;
  uint8_t Fdrop_frame = 0;
  // Both rates over one denominator, numerators even.
  int64_t Fsource_num = 0;
  int64_t Ftarget_num = 0;
  int64_t Ftwo_fields_duration = 0;  // 90 kHz ticks per target frame

  std::vector<uint8_t> Fflags;
  bool Fflags_tff = false;  // the first field the table was built for
  int64_t Fpicture = -1;    // table index of the current picture; -1 before the first
  int64_t Fbig_F = 0;       // index of the current group's first picture
  int64_t Fsmall_f = 0;     // pictures seen in the current group
  int64_t Ffield_count = 0;
  bool Fready = false;
};
