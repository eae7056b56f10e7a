#pragma once
// One output stream of the encoder: its FFmpeg encoder and muxer stream, the frame the
// caller fills, and the time spent per stage. Audio arrives as interleaved samples in
// sample_fmt and is converted to the format the encoder takes (planar for libmp3lame).

#include <cstdint>
#include <vector>

#include "mediaio/encode/EncoderEvents.h"
#include "media/ff/AvOwners.h"
#include "media/model/OutputStreamDescriptor.h"
#include "picture/core/Picture.h"

class TFFmpegOutputStream : public TBase_OutputStream {
 public:
  explicit TFFmpegOutputStream(TCollection* Collection = nullptr);
  ~TFFmpegOutputStream() override;

  // Finds and opens the encoder and adds the muxer stream to the encoder's context.
  // False, with nothing open, when the codec is unknown, its media type differs from
  // the stream's, no sample or pixel format of it can be fed, or it fails to open.
  bool open_encoder();
  // True when it was open.
  bool close_encoder();
  // Asks the caller for the next frame, encodes and muxes it. False when the frame
  // failed (the encoder or the muxer refused it); the stream still advances.
  bool encode_frame();
  // Drains the encoder's delayed frames into the muxer; runs once.
  bool encode_last_frame();
  // Advances current_frame when not completed; true when advanced.
  bool next_frame();

  TAvEncoderBase* AvEncoder() const { return FAvEncoder; }
  void SetAvEncoder(TAvEncoderBase* value) { FAvEncoder = value; }
  const AVCodec* codec() const { return Fcodec; }
  AVCodecContext* codec_context() const { return Fcontext.get(); }
  AVStream* av_stream() const { return Fst; }
  bool encoder_opened() const { return Fencoder_opened; }

  int64_t current_frame() const { return Fcurrent_frame; }
  int64_t total_frames() const { return Ftotal_frames; }
  // In seconds: where the next frame starts and ends.
  double current_pts() const;
  double next_pts() const;
  bool completed() const { return Fcurrent_frame >= Ftotal_frames; }
  // Streams of the same media type before this one in the collection.
  int InType_Index() const;
  // Frames the encoder or the muxer refused.
  int64_t failed_frames() const { return Ffailed_frames; }

  // Audio: the format the caller delivers, samples per frame, bytes of one frame.
  AVSampleFormat sample_fmt() const { return Fsample_fmt; }
  int frame_size() const { return Fframe_size; }
  int audio_size() const { return static_cast<int>(Fsample_buffer.size()); }

  // Video: what OnPicture gets.
  TQelPictureBase& picture() { return Fpicture; }
  bool interlaced = false;
  bool top_field_first = true;
  int quality = 0;

  int64_t encode_ticks = 0;
  int64_t render_ticks = 0;
  int64_t muxing_ticks = 0;
  TV3EncProgressEvent OnProgress;

 protected:
  // Hands one frame (null to flush) to the encoder; an AVERROR code or 0. The one place
  // frames reach FFmpeg, so tests can make a frame fail.
  virtual int SendFrame(const AVFrame* frame);

 private:
  bool FindCodec();
  bool SetupAudio();
  bool SetupVideo();
  bool OpenCodec();
  void PrepareAudioFrames();
  void PrepareVideoFrames();
  bool EncodeAudio();
  bool EncodeVideo();
  bool FillAudioFrame(int bytes);
  bool MuxPcmBuffer(int bytes);
  // Encodes frame (null: flush) and writes what comes out; false on an error.
  bool Encode(const AVFrame* frame);
  bool WritePacket(AVPacket* packet);

  TAvEncoderBase* FAvEncoder = nullptr;
  const AVCodec* Fcodec = nullptr;
  TAvCodecContextPtr Fcontext;
  AVStream* Fst = nullptr;  // owned by the encoder's format context
  bool Fencoder_opened = false;
  bool Fflushed = false;
  int64_t Fcurrent_frame = 0;
  int64_t Ftotal_frames = 0;
  int64_t Ffailed_frames = 0;
  int64_t Fframes_written = 0;  // frames handed to the encoder
  int64_t Fsamples_written = 0;
  AVRational Fframe_time{0, 1};  // one frame, in seconds

  TAvFramePtr Fframe;
  TAvPacketPtr Fpacket;
  AVSampleFormat Fsample_fmt = AV_SAMPLE_FMT_NONE;
  int Fframe_size = 0;
  std::vector<uint8_t> Fsample_buffer;
  TQelPictureBase Fpicture{};
};
