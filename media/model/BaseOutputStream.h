#pragma once
// An output stream of a DVD title set: what it is (codec, channels, bit rate, language,
// default flag, label), whether its sources are copied untouched, and the source
// stream at each position of the title set's grid (null where none).

#include <QString>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/samplefmt.h>
}

#include "media/model/AvFileTypes.h"
#include "media/model/ModelCollection.h"

class TBase_stream;
class Tbase_output_streams;

// What an output stream takes over from the DVD project that owns its title set.
class IDvdOutputDefaults {
 public:
  virtual ~IDvdOutputDefaults() = default;
  virtual QString default_audio_language() const = 0;
  virtual QString default_subtitle_language() const = 0;
  virtual bool No_DTS() const = 0;
  virtual e_audio_format audio_format() const = 0;
  virtual int32_t audio_boost() const = 0;
};

class Tbase_output_stream : public TCollectionItem {
 public:
  explicit Tbase_output_stream(TCollection* Collection = nullptr);
  // Every source that points here loses its link and destination.
  ~Tbase_output_stream() override;

  // False when slot AtPos holds another stream. S (may be null) fills the slot; a
  // non-null S is linked here and hands its language and the project's defaults on.
  bool register_input(TBase_stream* S, int AtPos);
  // Clears the last slot holding S; false when S is no source. A stream left without
  // sources leaves its list and is freed when the list next changes (or at
  // Tbase_output_streams::free_released), never inside this call.
  bool remove_input(TBase_stream* S);
  // Moves the stream to Value in its list and rewrites its sources' destination
  // numbers (new index in the low bits, the high bits kept).
  void SetIndex(int Value);
  // Codec, channels, bit rate and copy flag from the audio format choice and the
  // sources; audio streams only.
  void Apply_Audio_Settings();
  virtual QString stream_description() const;

  // Copies the settings; the destination gets as many source slots, all empty.
  void AssignTo(TPersistent& Dest) const override;

  // Label and language both empty.
  bool empty() const;
  // Every position has a source; true without positions.
  bool gapless() const;
  int input_sources_count() const;
  // The list holding the stream; null on its own.
  Tbase_output_streams* owner_list() const;
  // The media type of the stream's list; AVMEDIA_TYPE_UNKNOWN on its own.
  AVMediaType stream_type() const;
  // The DVD project that owns the title set; null when none.
  IDvdOutputDefaults* owner_DVD() const;

  QString thumb_label() const { return Fthumb_label; }
  // A different text also marks the label as the user's.
  void Setthumb_label(const QString& value);
  QString thumb_style() const { return Fthumb_style; }
  void Setthumb_style(const QString& value) { Fthumb_style = value; }
  bool user_thumb() const { return Fuser_thumb; }
  void Setuser_thumb(bool value) { Fuser_thumb = value; }
  AVCodecID st_codec_id() const { return Fcodec_id; }
  void Setst_codec_id(AVCodecID value) { Fcodec_id = value; }
  uint8_t channels() const { return Fchannels; }
  void Setchannels(uint8_t value) { Fchannels = value; }
  int32_t bit_rate() const { return Fbit_rate; }
  void Setbit_rate(int32_t value) { Fbit_rate = value; }
  bool default_stream() const { return Fdefault_stream; }
  // True also clears the flag on the other streams of the list.
  void Setdefault_stream(bool value);
  bool source_copy() const { return Fsource_copy; }
  void Setsource_copy(bool value) { Fsource_copy = value; }
  QString language() const { return Flanguage; }
  // Also refreshes the label unless the user set it.
  void Setlanguage(const QString& value);
  e_audio_format audio_format() const { return Faudio_format; }
  void Setaudio_format(e_audio_format value);
  bool no_dts() const { return Fno_dts; }
  void Setno_dts(bool value);
  int32_t audio_boost() const { return Faudio_boost; }
  void Setaudio_boost(int32_t value);
  AVSampleFormat sample_fmt() const { return Fsample_fmt; }
  void Setsample_fmt(AVSampleFormat value) { Fsample_fmt = value; }
  void* visu_node() const { return Fvisu_node; }
  void Setvisu_node(void* value) { Fvisu_node = value; }

  std::vector<TBase_stream*> input_sources;

 protected:
  QString Flanguage;
  bool Fdefault_stream = false;
  AVCodecID Fcodec_id = AV_CODEC_ID_NONE;
  uint8_t Fchannels = 0;
  int32_t Fbit_rate = 0;
  void* Fvisu_node = nullptr;
  bool Fsource_copy = false;
  QString Fthumb_label;
  QString Fthumb_style;
  bool Fuser_thumb = false;
  e_audio_format Faudio_format = af_automatic;
  bool Fno_dts = false;
  int32_t Faudio_boost = 0;
  AVSampleFormat Fsample_fmt = AV_SAMPLE_FMT_S16;

 private:
  void RefreshLabel();
  void ReleaseSource(TBase_stream* S);
};
