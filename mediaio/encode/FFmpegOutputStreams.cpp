/*
 * Answers the encoder's questions about its streams by walking the collection on each call, so the
 * results follow the streams as their frames advance. The choice of stream compares start times in
 * seconds, which lets video and audio with different frame lengths be interleaved by time.
 */
#include "mediaio/encode/FFmpegOutputStreams.h"

#include <algorithm>

TFFmpegOutputStreams::TFFmpegOutputStreams(TPersistent* Owner, TypedFactory ItemClass)
    : TCollectionOf<TFFmpegOutputStream>(
          Owner, ItemClass ? std::move(ItemClass)
                           : [](TCollection& c) { return std::make_unique<TFFmpegOutputStream>(&c); }) {}

// Also true for an empty collection, and for a stream whose total_frames is still 0.
bool TFFmpegOutputStreams::completed() const {
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->completed()) return false;
  return true;
}

TFFmpegOutputStream* TFFmpegOutputStreams::select_smallest_pts() const {
  TFFmpegOutputStream* best = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TFFmpegOutputStream* s = Items(i);
    const int type = s->codec_type();
    if (s->completed() || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)) continue;
    // With video at 0.040 s and audio at 0.024 s the audio goes first; its next frame, at 0.048 s,
    // then waits for the video.
    if (!best || s->current_pts() < best->current_pts()) best = s;
  }
  return best;
}

double TFFmpegOutputStreams::max_duration() const {
  double d = 0;
  for (int i = 0; i < Count(); ++i) d = std::max(d, Items(i)->duration());
  return d;
}

int64_t TFFmpegOutputStreams::render_ticks() const {
  int64_t t = 0;
  for (int i = 0; i < Count(); ++i) t += Items(i)->render_ticks;
  return t;
}

int64_t TFFmpegOutputStreams::encode_ticks() const {
  int64_t t = 0;
  for (int i = 0; i < Count(); ++i) t += Items(i)->encode_ticks;
  return t;
}

int64_t TFFmpegOutputStreams::muxing_ticks() const {
  int64_t t = 0;
  for (int i = 0; i < Count(); ++i) t += Items(i)->muxing_ticks;
  return t;
}
