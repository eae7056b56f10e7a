#pragma once
// One stream of an input file: what the system needs to decide about it (kind, codec,
// rate, language, usable, discarded, where it goes) and a random identity that settings
// and output mappings refer to.

#include <QString>
#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/samplefmt.h>
}

#include "media/model/ModelCollection.h"

class TBase_av_file;
class TBase_OutputStream;
class Tbase_output_stream;

class TBase_stream : public TCollectionItem {
 public:
  explicit TBase_stream(TCollection* Collection = nullptr);
  // Clears this stream's entry in its output stream's sources.
  ~TBase_stream() override;

  // A new identity when there is none: four draws of the input model's generator.
  void gen_uid();
  // Unsupported, discarded, or no destination (index 0 or 255).
  bool is_discarded() const;

  // The file holding the stream's collection; null when none.
  virtual TBase_av_file* Getcontainer() const;
  virtual void Setlanguage(const QString& value);
  virtual bool Better_Than(const TBase_stream* BS) const;

  // Copies the stream's facts, not its output links, tree node or opened flag.
  void AssignTo(TPersistent& Dest) const override;

  TBase_av_file* container() const { return Getcontainer(); }
  uint32_t stream_uid() const { return Fstream_uid; }
  void Setstream_uid(uint32_t value) { Fstream_uid = value; }
  AVMediaType st_stream_type() const { return Fstream_type; }
  void Setst_stream_type(AVMediaType value) { Fstream_type = value; }
  AVCodecID st_codec_id() const { return FCodec_ID; }
  void Setst_codec_id(AVCodecID value) { FCodec_ID = value; }
  int32_t stream_index() const { return FStream_Index; }
  void Setstream_index(int32_t value) { FStream_Index = value; }
  uint8_t dest_stream_index() const { return Fdest_stream_index; }
  void Setdest_stream_index(uint8_t value) { Fdest_stream_index = value; }
  QString description() const { return Fdescription; }
  void Setdescription(const QString& value) { Fdescription = value; }
  QString language() const { return Flanguage; }
  bool Unsupported() const { return FUnsupported; }
  void SetUnsupported(bool value) { FUnsupported = value; }
  bool Discard() const { return FDiscard; }
  void SetDiscard(bool value) { FDiscard = value; }
  bool Copy() const { return FCopy; }
  void SetCopy(bool value) { FCopy = value; }
  int32_t Channels() const { return FChannels; }
  void SetChannels(int32_t value) { FChannels = value; }
  int32_t Bitrate() const { return FBitrate; }
  void SetBitrate(int32_t value) { FBitrate = value; }
  int32_t SampleRate() const { return FSampleRate; }
  void SetSampleRate(int32_t value) { FSampleRate = value; }
  AVSampleFormat SampleFormat() const { return FSampleFormat; }
  void SetSampleFormat(AVSampleFormat value) { FSampleFormat = value; }
  int32_t Profile() const { return FProfile; }
  void SetProfile(int32_t value) { FProfile = value; }
  int32_t FrameSize() const { return FFrameSize; }
  void SetFrameSize(int32_t value) { FFrameSize = value; }
  int64_t delay() const { return Fdelay; }
  void Setdelay(int64_t value) { Fdelay = value; }
  int64_t Relative_start_time() const { return FRelative_start_time; }
  void SetRelative_start_time(int64_t value) { FRelative_start_time = value; }
  int64_t Relative_end_time() const { return FRelative_end_time; }
  void SetRelative_end_time(int64_t value) { FRelative_end_time = value; }
  bool bad_demux_timing() const { return Fbad_demux_timing; }
  void Setbad_demux_timing(bool value) { Fbad_demux_timing = value; }
  Tbase_output_stream* output_stream() const { return Foutput_stream; }
  void Setoutput_stream(Tbase_output_stream* value) { Foutput_stream = value; }
  TBase_OutputStream* output_V3stream() const { return Foutput_V3stream; }
  void Setoutput_V3stream(TBase_OutputStream* value) { Foutput_V3stream = value; }
  bool opened() const { return Fopened; }
  void Setopened(bool value) { Fopened = value; }
  bool need_parsing() const { return Fneed_parsing; }
  void Setneed_parsing(bool value) { Fneed_parsing = value; }
  void* visu_node() const { return Fvisu_node; }
  void Setvisu_node(void* value) { Fvisu_node = value; }

 protected:
  QString Fdescription;
  QString Flanguage;  // ISO 639-2
  int64_t Fdelay = 0;
  uint8_t Fdest_stream_index = 0;  // 0 and 255: no destination
  bool FDiscard = false;
  AVMediaType Fstream_type = AVMEDIA_TYPE_UNKNOWN;
  int32_t FStream_Index = 0;
  bool FCopy = false;
  int64_t FRelative_start_time = 0;
  int64_t FRelative_end_time = 0;
  AVCodecID FCodec_ID = AV_CODEC_ID_NONE;
  bool FUnsupported = false;
  Tbase_output_stream* Foutput_stream = nullptr;
  TBase_OutputStream* Foutput_V3stream = nullptr;
  int32_t FChannels = 0;
  void* Fvisu_node = nullptr;
  bool Fopened = false;
  int32_t FBitrate = 0;
  bool Fbad_demux_timing = false;
  int32_t FSampleRate = 0;
  bool Fneed_parsing = false;
  int32_t FFrameSize = 0;  // largest packet seen
  uint32_t Fstream_uid = 0;
  AVSampleFormat FSampleFormat = AV_SAMPLE_FMT_NONE;
  int32_t FProfile = 0;
};
