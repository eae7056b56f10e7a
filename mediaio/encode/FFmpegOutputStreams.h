#pragma once
// The encoder's output streams, and the choice of the one to encode next.

#include "mediaio/encode/FFmpegOutputStream.h"
#include "media/model/ModelCollection.h"

class TFFmpegOutputStreams : public TCollectionOf<TFFmpegOutputStream> {
 public:
  // The items are TFFmpegOutputStream unless a factory makes a class derived from it.
  explicit TFFmpegOutputStreams(TPersistent* Owner, TypedFactory ItemClass = nullptr);

  bool completed() const;
  // The video or audio stream, not completed, with the smallest current_pts; the
  // earlier one on equal times; null when none is left. Subtitle streams never.
  TFFmpegOutputStream* select_smallest_pts() const;
  double max_duration() const;
  int64_t render_ticks() const;
  int64_t encode_ticks() const;
  int64_t muxing_ticks() const;
};
