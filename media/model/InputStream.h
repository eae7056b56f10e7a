#pragma once
// A stream of an input file with its timing and picture facts, and the choice of the
// better of two streams of one kind.

#include <QString>
#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "media/model/BaseStream.h"

class Tinput_stream : public TBase_stream {
 public:
  using TBase_stream::TBase_stream;

  // True when BS is null, not an input stream or of another kind; video by picture
  // area then bit rate (MPEG-1 by pixel format alone), audio by channels, rate and
  // bit rate; false for other kinds.
  bool Better_Than(const TBase_stream* BS) const override;

  // pixel_aspect_ratio x width / height; 0 without a size.
  double aspect_ratio() const;
  // Aspect_width / Aspect_height; 1 when either is 0.
  double pixel_aspect_ratio() const;
  bool aspect_ratio_defined() const { return FAspect_width != 0 && FAspect_height != 0; }
  // Microseconds, truncated; 0 without a positive frame rate.
  int64_t one_frame_duration() const;
  void inc_entries() { ++Fnum_entries; }

  void AssignTo(TPersistent& Dest) const override;

  int64_t Pts_Offset() const { return FPts_Offset; }
  void SetPts_Offset(int64_t value) { FPts_Offset = value; }
  double frame_rate() const { return Fframe_rate; }
  void Setframe_rate(double value) { Fframe_rate = value; }
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t value) { FWidth = value; }
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t value) { FHeight = value; }
  int64_t Stream_Duration() const { return FStream_Duration; }
  void SetStream_Duration(int64_t value) { FStream_Duration = value; }
  int32_t Aspect_width() const { return FAspect_width; }
  void SetAspect_width(int32_t value) { FAspect_width = value; }
  int32_t Aspect_height() const { return FAspect_height; }
  void SetAspect_height(int32_t value) { FAspect_height = value; }
  int32_t num_entries() const { return Fnum_entries; }
  void Setnum_entries(int32_t value) { Fnum_entries = value; }
  QString Style() const { return FStyle; }
  void SetStyle(const QString& value) { FStyle = value; }
  bool Interlaced() const { return FInterlaced; }
  void SetInterlaced(bool value) { FInterlaced = value; }
  AVPixelFormat pix_fmt() const { return Fpix_fmt; }
  void Setpix_fmt(AVPixelFormat value) { Fpix_fmt = value; }
  float pulldown_rate() const { return Fpulldown_rate; }
  void Setpulldown_rate(float value) { Fpulldown_rate = value; }

 protected:
  int64_t FPts_Offset = 0;  // start against the file's start, microseconds
  double Fframe_rate = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int64_t FStream_Duration = 0;
  int32_t FAspect_width = 0;  // sample aspect ratio
  int32_t FAspect_height = 0;
  int32_t Fnum_entries = 0;
  QString FStyle;  // subtitle style name
  bool FInterlaced = false;
  AVPixelFormat Fpix_fmt = AV_PIX_FMT_NONE;
  float Fpulldown_rate = 0;  // displayed fields per coded field; 0 when none
};
