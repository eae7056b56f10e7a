#pragma once
// An output stream as the encoder sees it: its FFmpeg stream, counters, and the audio
// processor chain that turns the decoded source audio into the stream's format. The
// chain is built on the first decoded audio and rebuilt whenever the source format
// changes.

#include <cstdint>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

#include "audio/core/AudioIO.h"
#include "audio/core/AudioProcessorChain.h"
#include "media/model/BaseOutputStream.h"

class TStream;
class TPulldown;

class TAV_output_stream : public Tbase_output_stream {
 public:
  explicit TAV_output_stream(TCollection* Collection = nullptr);
  ~TAV_output_stream() override;

  // Clears the encoder flags, counters, times and sample count; no source format yet.
  void init_conversion();
  bool Audioformat_changed(int32_t sample_rate, int32_t channel_count, AVSampleFormat sample_type) const;
  // Rebuilds the chain when the source's rate, channels or sample format changed: the
  // old chain is flushed into PostAudioData first. False when the new chain does not
  // initialise (it is then dropped).
  bool check_audio(const AVStream& source);
  // Fills APC with the stages from the source's decoded audio to this stream's format.
  void SetupAudioProcessor(TAudioSender Sender, TAudioProcessorChain& APC, const AVCodecParameters& source) const;

  AVStream* st = nullptr;  // not owned
  bool encoder_opened = false;
  bool encoding_needed = false;
  int32_t submitted_frames = 0;
  int32_t iframe_number = 0;
  int32_t encoded_frames = 0;
  int64_t out_next_pts = 0;
  int64_t one_output_frame_duration = 0;
  int64_t in_original_delay = 0;
  int64_t gap_delta = 0;
  TStream* logfile = nullptr;     // not owned
  TPulldown* Pulldown = nullptr;  // not owned
  std::unique_ptr<TAudioProcessorChain> audio_processor;
  int32_t current_sample_rate = 0;
  int32_t current_channel_count = 0;
  AVSampleFormat current_sample_type = AV_SAMPLE_FMT_S16;
  // Receives what the chain delivers.
  TPostAudioDataEvent PostAudioData;
  int64_t aud_sample_count = 0;
};
