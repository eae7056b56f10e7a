/*
 * Ranks two streams of one kind and derives picture shape and frame time from stored facts.
 * Comparisons are strict, so of two equal streams neither is better.
 */
#include "media/model/InputStream.h"

bool Tinput_stream::Better_Than(const TBase_stream* BS) const {
  auto* other = dynamic_cast<const Tinput_stream*>(BS);
  if (!other || other->Fstream_type != Fstream_type) return true;
  switch (Fstream_type) {
    case AVMEDIA_TYPE_VIDEO: {
      if (FCodec_ID == AV_CODEC_ID_MPEG1VIDEO) return other->Fpix_fmt != Fpix_fmt && Fpix_fmt == AV_PIX_FMT_YUV420P;
      // Widened before multiplying so that the area cannot overflow 32 bits. 720x576 beats 704x576
      // at any bit rate, which counts only between equal areas.
      int64_t area = int64_t{FWidth} * FHeight;
      int64_t other_area = int64_t{other->FWidth} * other->FHeight;
      return other_area < area || (other_area == area && other->FBitrate < FBitrate);
    }
    case AVMEDIA_TYPE_AUDIO:
      // One higher value of the three is enough: 6 channels at 192000 beat 2 channels at 448000.
      return !(other->FChannels >= FChannels && other->FSampleRate >= FSampleRate && other->FBitrate >= FBitrate);
    default: return false;
  }
}

double Tinput_stream::aspect_ratio() const {
  if (FWidth == 0 || FHeight == 0) return 0;
  // The ratio is a double and comes first, so no integer division occurs: 16:15 pixels at 720x576
  // give 1.333.
  return pixel_aspect_ratio() * FWidth / FHeight;
}

double Tinput_stream::pixel_aspect_ratio() const {
  if (FAspect_width == 0 || FAspect_height == 0) return 1;
  return static_cast<double>(FAspect_width) / FAspect_height;
}

int64_t Tinput_stream::one_frame_duration() const {
  if (!(Fframe_rate > 0)) return 0;
  return static_cast<int64_t>(1'000'000.0 / Fframe_rate);
}

void Tinput_stream::AssignTo(TPersistent& Dest) const {
  TBase_stream::AssignTo(Dest);
  auto* dest = dynamic_cast<Tinput_stream*>(&Dest);
  if (!dest) return;
  dest->FPts_Offset = FPts_Offset;
  dest->FStream_Duration = FStream_Duration;
  dest->Fframe_rate = Fframe_rate;
  dest->FAspect_width = FAspect_width;
  dest->FAspect_height = FAspect_height;
  dest->FWidth = FWidth;
  dest->FHeight = FHeight;
  dest->Fpix_fmt = Fpix_fmt;
  dest->FStyle = FStyle;
  dest->Fnum_entries = Fnum_entries;
  dest->FInterlaced = FInterlaced;
  dest->Fpulldown_rate = Fpulldown_rate;
}
