/*
 * Feeds video frames to the encoder from one reused AVFrame. PrepareVideoFrames sizes that frame
 * from the codec context and fixes the frame count; EncodeVideo then lends its planes to the
 * caller through Fpicture, encodes the result and advances. The last frame also triggers the
 * flush.
 */
#include <cmath>

#include "mediaio/encode/AvEncoderBase.h"
#include "mediaio/encode/EncoderTestSignals.h"
#include "mediaio/encode/FFmpegOutputStream.h"
#include "mediaio/encode/TickMeter.h"
#include "media/ff/AvLibraries.h"

void TFFmpegOutputStream::PrepareVideoFrames() {
  AVCodecContext* c = Fcontext.get();
  Fframe = MakeAvFrame();
  Fframe->format = c->pix_fmt;
  Fframe->width = c->width;
  Fframe->height = c->height;
  if (Avutil().av_frame_get_buffer(Fframe.get(), 0) < 0) throw EQelError("out of memory for a video frame");
  Fframe_time = c->time_base;
  // With a time base of 1/25 and 2.5 s, 62.5 rounds to 63 frames and Fduration becomes 2.52 s.
  Ftotal_frames = std::llround(c->time_base.den * FAvEncoder->duration() / c->time_base.num);
  Fduration = static_cast<double>(Ftotal_frames) * c->time_base.num / c->time_base.den;
}

bool TFFmpegOutputStream::EncodeVideo() {
  AVFrame* f = Fframe.get();
  bool ok = Avutil().av_frame_make_writable(f) >= 0;
  // The encoder may still hold the last frame's planes: the record follows the frame.
  Fpicture = TQelPictureBase{};
  for (int i = 0; i < 4; ++i) {
    Fpicture.data[i] = f->data[i];
    Fpicture.linesize[i] = f->linesize[i];
  }
  Fpicture.width = f->width;
  Fpicture.height = f->height;
  Fpicture.main_alpha = 255;
  Fpicture.own_buffer = false;
  Fpicture.pixel_format = FFmpegPixelFormatMap(f->format);
  // The handler may clear this to skip the frame: nothing is encoded, yet it doesn't count as
  // failed.
  bool have_picture = ok;
  if (ok) {
    TTickMeter meter(render_ticks);
    if (FAvEncoder->OnPicture)
      FAvEncoder->OnPicture(FAvEncoder, nullptr, this, Fpicture, have_picture);
    else
      FillTestPicture(Fpicture, current_pts());
  }
  if (have_picture) {
    f->interlaced_frame = interlaced;
    if (Fcontext->flags & (AV_CODEC_FLAG_INTERLACED_ME | AV_CODEC_FLAG_INTERLACED_DCT))
      f->top_field_first = top_field_first;
    f->quality = quality;
    // The pts follows the frame's position, so a skipped frame leaves a gap and later pictures
    // keep their times.
    f->pts = Fcurrent_frame;
    ok = Encode(f);
    ++Fframes_written;
  }
  if (!ok) ++Ffailed_frames;
  ++Fcurrent_frame;
  if (OnProgress) OnProgress(FAvEncoder, Fcurrent_frame, Ftotal_frames, render_ticks, encode_ticks, muxing_ticks);
  if (completed() && !encode_last_frame()) ok = false;
  return ok;
}
