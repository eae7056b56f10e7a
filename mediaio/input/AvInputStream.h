#pragma once
// One container stream of a TAv_input_file: the model's stream facts plus the reading
// and decoding state of the stream.

#include <cstdint>
#include <memory>
#include <vector>

#include "mediaio/input/AvDecodedAudio.h"
#include "mediaio/input/AvFrameDecoder.h"
#include "media/model/InputStream.h"

class TAv_input_file;

class TAV_Input_Stream : public Tinput_stream {
 public:
  explicit TAV_Input_Stream(TCollection* Collection = nullptr);
  ~TAV_Input_Stream() override;

  // Opens the registry's decoder for the stream: audio asks for float samples (which
  // the decoder may ignore; decode_audio converts), video takes the file's workaround
  // flags and threads. Own decoders come first and a decoder that refuses the stream
  // hands it to the next, which is how external fall-backs are reached.
  bool open_decoder(int threads, bool With_Log);
  void close_decoder();

  // The packet's time in microseconds: its decoding time when set and (the presentation
  // time is not positive or not earlier), else its presentation time; false with none.
  bool get_scaled_timing(const AVPacket& Pkt, int64_t& Timing) const;
  void Init();
  // The probe's stop test for this stream.
  bool enough_frames() const;
  bool drop_frame() const { return frame_divisor >= 2 && nb_frames_decoded % frame_divisor != 1; }
  // Video or audio, not discarded and not unsupported.
  bool in_timings() const;
  double adjusted_frame_rate() const { return frame_divisor ? Fframe_rate / frame_divisor : 0; }
  int64_t current_dts_with_userdelay() const { return current_dts + Fdelay; }
  int64_t next_dts_with_userdelay() const { return next_dts + Fdelay; }
  // The decoder's picture size or format differs from the stream's.
  bool resolution_changed() const;

  // Decodes the packet (null: the end, the decoder gives what it holds) with the open
  // decoder and appends every frame, converted to out (interleaved), to chunks. The
  // frames appended, or a negative AVERROR; a packet that fails counts in
  // nb_frames_failed and the next one decodes as usual.
  int decode_audio(const AVPacket* Pkt, AVSampleFormat out, std::vector<TAvDecodedAudio>& chunks);
  // The same for any stream, handing out FFmpeg's frames.
  int decode(const AVPacket* Pkt, const TAvFrameDecoder::TFrameSink& sink);
  TAvFrameDecoder* decoder() const { return FDecoder.get(); }

  TAv_input_file* av_file() const;

  AVStream* st = nullptr;  // the container stream while the file is open
  uint32_t nb_frames_read = 0, nb_frames_decoded = 0;
  uint32_t V_mesure_start = 0, V_mesure_end = 0, V_images_displayed = 0;
  uint32_t nb_images_displayed = 0, nb_frames_failed = 0;
  int64_t current_dts = 0, next_dts = 0, current_duration = 0;
  int32_t disc_count = 0;
  int32_t frame_divisor = 1;
  int32_t pulldown_fields_added = 0;
  double est_frame_duration = 0;
  bool Timing_ok = false, Duration_ok = false;
  bool decoder_opened = false;
  bool decoding_needed = false;
  bool first_kf_received = false;

 private:
  std::unique_ptr<TAvFrameDecoder> FDecoder;
};
