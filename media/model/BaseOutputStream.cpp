/*
 * Links source streams to one DVD output stream and derives its codec, channels, bit rate and
 * label from them. A link has two ends, the slot in input_sources and the source's pointer back,
 * and registering, removing and destroying keep both in step. Registering an audio source takes
 * over the project's defaults, then Apply_Audio_Settings chooses between copying and encoding and
 * refreshes the label. Media type and project are both found through the owning list, so a stream
 * should be in its list before sources are registered.
 */
#include "media/model/BaseOutputStream.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "foundation/locale/LanguageTable.h"
#include "foundation/log/Log.h"
#include "media/model/BaseOutputStreams.h"
#include "media/model/BaseStream.h"
#include "media/model/TitlesetOutput.h"

namespace {

struct TAudioFormatRow {
  AVCodecID codec;
  uint8_t channels;
  int32_t bit_rate;
};

// Gives the fixed parameters of an explicit format choice; formats without a case get stereo AC3.
// The PCM rates are channels times 16 bits times 48,000 samples: 2 channels give 1,536,000 and 6
// give 4,608,000.
TAudioFormatRow AudioFormatRow(e_audio_format format) {
  switch (format) {
    case af_ac3_6ch: return {AV_CODEC_ID_AC3, 6, 448'000};
    case af_mpeg_2ch: return {AV_CODEC_ID_MP2, 2, 128'000};
    case af_pcm_2ch: return {AV_CODEC_ID_PCM_S16BE, 2, 1'536'000};
    case af_pcm_6ch: return {AV_CODEC_ID_PCM_S16BE, 6, 4'608'000};
    default: return {AV_CODEC_ID_AC3, 2, 192'000};
  }
}

bool IsSigned16(AVSampleFormat format) { return format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P; }

// Whether a source may reach a DVD untouched by its codec's rules.
bool CodecAllowsCopy(const TBase_stream& source, bool no_dts) {
  const int32_t rate = source.Bitrate();
  switch (source.st_codec_id()) {
    case AV_CODEC_ID_MP2: return rate >= 32'000 && rate <= 384'000;
    case AV_CODEC_ID_AC3: return rate >= 192'000 && rate <= 448'000;
    case AV_CODEC_ID_DTS:
      // DTS passes only with the plain DTS profile at one of these two rates, and only while
      // no_dts is off. The refusal is logged at each evaluation, so changing an audio setting can
      // repeat it.
      if (!no_dts && (rate == 768'000 || rate == 1'536'000) && source.Profile() == FF_PROFILE_DTS) return true;
      AddToLogFmt(
          LK_INFO,
          QStringLiteral("DTS Source (%s) will not be copied in raw because it is not compatible with DVD Specs"),
          {source.description()});
      return false;
    default: return false;
  }
}

QString LanguageName(const QString& code) {
  const TISO639_Table* row = nullptr;
  // The first table row counts as no language, like an unknown code; the empty result lets
  // descriptions leave the name out.
  if (code.isEmpty() || !FindIso639(code, row) || row == &ISO639_TABLE[0]) return {};
  return row->latin_name.toString();
}

}  // namespace

Tbase_output_stream::Tbase_output_stream(TCollection* Collection) : TCollectionItem(Collection) {}

Tbase_output_stream::~Tbase_output_stream() {
  // The sources live on after this object, so their pointers back must not be left aimed at it.
  // Empty slots are harmless, as ReleaseSource ignores null.
  for (TBase_stream* source : input_sources) ReleaseSource(source);
  input_sources.clear();
}

void Tbase_output_stream::ReleaseSource(TBase_stream* S) {
  // A source that has since been linked to another output keeps that link and its number.
  if (!S || S->output_stream() != this) return;
  S->Setoutput_stream(nullptr);
  S->Setdest_stream_index(NO_DEST_STREAM);
}

bool Tbase_output_stream::register_input(TBase_stream* S, int AtPos) {
  if (AtPos < 0) return false;
  const auto at = static_cast<size_t>(AtPos);
  // Registering the same stream again in its slot is allowed and refreshes the settings. A null S
  // cannot clear an occupied slot; that is the task of remove_input.
  if (at < input_sources.size() && input_sources[at] && input_sources[at] != S) return false;
  // Skipped positions become null: registering at 2 on an empty stream makes three slots, and
  // gapless stays false until the first two are filled.
  if (input_sources.size() <= at) input_sources.resize(at + 1, nullptr);
  input_sources[at] = S;
  if (!S) return true;
  S->Setoutput_stream(this);
  // The first language found stays. A source's own language comes before the project's default,
  // which is tried further down only if this is still empty.
  if (Flanguage.isEmpty()) Flanguage = S->language();
  IDvdOutputDefaults* project = owner_DVD();
  // The type of the owning list takes precedence; the source's type counts only when the list
  // gives none.
  switch (stream_type() != AVMEDIA_TYPE_UNKNOWN ? stream_type() : S->st_stream_type()) {
    case AVMEDIA_TYPE_VIDEO: Fcodec_id = AV_CODEC_ID_MPEG2VIDEO; break;
    case AVMEDIA_TYPE_AUDIO:
      if (project) {
        if (Flanguage.isEmpty()) Flanguage = project->default_audio_language();
        // These overwrite the stream's audio choices at each registration, so choices made by the
        // user have to be put back afterwards, as Tbase_output_streams::Pop_State does.
        Fno_dts = project->No_DTS();
        Faudio_format = project->audio_format();
        Faudio_boost = project->audio_boost();
      }
      Apply_Audio_Settings();
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      if (project && Flanguage.isEmpty()) Flanguage = project->default_subtitle_language();
      Fcodec_id = AV_CODEC_ID_DVD_SUBTITLE;
      break;
    default: break;
  }
  RefreshLabel();
  return true;
}

bool Tbase_output_stream::remove_input(TBase_stream* S) {
  if (!S) return false;
  auto last = std::find(input_sources.rbegin(), input_sources.rend(), S);
  if (last == input_sources.rend()) return false;
  // Must be read before the slot is cleared and the vector shrinks. Only a trailing slot is
  // removed; an inner one stays as null, because the slot number is the grid position and later
  // sources must not shift.
  const bool was_last_slot = last == input_sources.rbegin();
  *last = nullptr;
  ReleaseSource(S);
  if (was_last_slot) {
    input_sources.pop_back();
    if (input_sources.empty())
      if (Tbase_output_streams* list = owner_list()) list->release(this);
  }
  return true;
}

void Tbase_output_stream::SetIndex(int Value) {
  if (Tbase_output_streams* list = owner_list()) list->Move(Index(), Value);
  // The index is read back after the move instead of trusting Value, and a negative one counts as
  // 0.
  const int index = std::max(Index(), 0);
  for (TBase_stream* source : input_sources) {
    if (!source) continue;
    const int bits = OutputStreamIndexBits(source->st_stream_type());
    if (bits == 0) continue;
    // For audio, 3 index bits give a mask of 7: destination 129 moved to index 2 becomes (129 &
    // ~7) | 2 = 130.
    const int low = (1 << bits) - 1;
    source->Setdest_stream_index(static_cast<uint8_t>((source->dest_stream_index() & ~low) | (index & low)));
  }
}

void Tbase_output_stream::Apply_Audio_Settings() {
  if (stream_type() != AVMEDIA_TYPE_AUDIO) return;
  // Copying starts out as off, so an explicit format always means encoding, even if the source
  // already has that format.
  Fsource_copy = false;
  if (Faudio_format != af_automatic) {
    const TAudioFormatRow row = AudioFormatRow(Faudio_format);
    Fcodec_id = row.codec;
    Fchannels = row.channels;
    Fbit_rate = row.bit_rate;
  } else {
    auto first_it = std::find_if(input_sources.begin(), input_sources.end(), [](auto* s) { return s != nullptr; });
    // Without sources there is nothing to derive from: codec, channels, bit rate and label stay as
    // they were, but the copy flag is already off.
    if (first_it == input_sources.end()) return;
    const TBase_stream& first = **first_it;
    Fchannels = static_cast<uint8_t>(std::clamp(first.Channels(), 0, 255));
    // A boost changes the samples and so rules out a raw copy. CodecAllowsCopy comes last so that
    // its DTS message appears only when the other conditions hold.
    bool copy = Faudio_boost == 0 && first.SampleRate() == 48'000 && IsSigned16(first.SampleFormat()) &&
                CodecAllowsCopy(first, Fno_dts);
    // One output stream declares one format, so every further source must match the first in
    // codec, channels and bit rate. Empty slots are skipped.
    for (auto it = first_it + 1; copy && it != input_sources.end(); ++it)
      if (*it && ((*it)->st_codec_id() != first.st_codec_id() || (*it)->Channels() != first.Channels() ||
                  (*it)->Bitrate() != first.Bitrate()))
        copy = false;
    Fsource_copy = copy;
    if (copy) {
      Fcodec_id = first.st_codec_id();
      Fbit_rate = first.Bitrate();
      // A DTS stream of 1024-byte frames at 768 kbit/s is declared at the rate DVD players expect of it.
      if (Fcodec_id == AV_CODEC_ID_DTS && first.FrameSize() == 1024 && Fbit_rate == 768'000) Fbit_rate = 1'536'000;
    } else {
      // Encoding keeps the source's channel count and picks the rate by it: 6 channels get
      // 448,000, mono and stereo 192,000.
      Fcodec_id = AV_CODEC_ID_AC3;
      Fbit_rate = first.Channels() > 2 ? 448'000 : 192'000;
    }
  }
  RefreshLabel();
  // The flag is passed on in both directions, so sources marked for copying earlier are unmarked
  // when copying is no longer possible.
  for (TBase_stream* source : input_sources)
    if (source) source->SetCopy(Fsource_copy);
}

QString Tbase_output_stream::stream_description() const {
  QString codec;
  switch (Fcodec_id) {
    case AV_CODEC_ID_MPEG1VIDEO: return QStringLiteral("MPEG-1");
    case AV_CODEC_ID_MPEG2VIDEO: return QStringLiteral("MPEG-2");
    case AV_CODEC_ID_DVD_SUBTITLE: {
      const QString name = LanguageName(Flanguage);
      return name.isEmpty() ? QStringLiteral("Subtitles") : name;
    }
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE: codec = QStringLiteral("PCM, "); break;
    case AV_CODEC_ID_MP2: codec = QStringLiteral("MPEG Audio, "); break;
    case AV_CODEC_ID_AC3: codec = QStringLiteral("AC3, "); break;
    case AV_CODEC_ID_DTS: codec = QStringLiteral("DTS, "); break;
    default: return QStringLiteral("Unknown stream type");
  }
  // Only audio gets this far; the other types have returned. Six-channel AC3 reads "AC3, 6 ch.",
  // with the language name and a comma in front when the name is known.
  const QString name = LanguageName(Flanguage);
  return (name.isEmpty() ? QString() : name + QStringLiteral(", ")) + codec + QString::number(Fchannels) +
         QStringLiteral(" ch.");
}

void Tbase_output_stream::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<Tbase_output_stream*>(&Dest);
  if (!dest || dest == this) return;
  dest->Flanguage = Flanguage;
  dest->Fdefault_stream = Fdefault_stream;
  // The label is written to the field directly, since the setter would mark it as the user's.
  dest->Fthumb_label = Fthumb_label;
  dest->Fthumb_style = Fthumb_style;
  dest->Fuser_thumb = Fuser_thumb;
  dest->Fcodec_id = Fcodec_id;
  dest->Fchannels = Fchannels;
  dest->Fbit_rate = Fbit_rate;
  dest->Fsource_copy = Fsource_copy;
  dest->Fno_dts = Fno_dts;
  dest->Faudio_format = Faudio_format;
  dest->Faudio_boost = Faudio_boost;
  // The destination's old sources are unlinked before their slots go. The new slots stay empty
  // because a source points back to a single output and still belongs to this one.
  for (TBase_stream* source : dest->input_sources) dest->ReleaseSource(source);
  dest->input_sources.assign(input_sources.size(), nullptr);
}

bool Tbase_output_stream::empty() const { return Fthumb_label.isEmpty() && Flanguage.isEmpty(); }

bool Tbase_output_stream::gapless() const {
  return std::none_of(input_sources.begin(), input_sources.end(), [](auto* s) { return s == nullptr; });
}

int Tbase_output_stream::input_sources_count() const {
  return static_cast<int>(
      std::count_if(input_sources.begin(), input_sources.end(), [](auto* s) { return s != nullptr; }));
}

Tbase_output_streams* Tbase_output_stream::owner_list() const {
  return dynamic_cast<Tbase_output_streams*>(Collection());
}

AVMediaType Tbase_output_stream::stream_type() const {
  const Tbase_output_streams* list = owner_list();
  return list ? list->stream_type() : AVMEDIA_TYPE_UNKNOWN;
}

// Climbs from the list to the title set output and on to its owner. That owner either supplies the
// defaults itself or is an item of a collection that does; a missing step gives null.
IDvdOutputDefaults* Tbase_output_stream::owner_DVD() const {
  const Tbase_output_streams* list = owner_list();
  const auto* output = list ? dynamic_cast<const TTitleset_output*>(list->Owner()) : nullptr;
  TPersistent* titleset = output ? output->Owner() : nullptr;
  if (!titleset) return nullptr;
  if (auto* project = dynamic_cast<IDvdOutputDefaults*>(titleset)) return project;
  auto* item = dynamic_cast<TCollectionItem*>(titleset);
  return item ? dynamic_cast<IDvdOutputDefaults*>(item->Collection()) : nullptr;
}

void Tbase_output_stream::RefreshLabel() {
  if (!Fuser_thumb) Fthumb_label = stream_description();
}

void Tbase_output_stream::Setthumb_label(const QString& value) {
  // Compared before storing, so handing the generated text back unchanged leaves the label
  // automatic.
  if (value != Fthumb_label) Fuser_thumb = true;
  Fthumb_label = value;
}

void Tbase_output_stream::Setdefault_stream(bool value) {
  Fdefault_stream = value;
  if (!value) return;
  if (const Tbase_output_streams* list = owner_list())
    for (int i = 0; i < list->Count(); ++i)
      if (list->Items(i) != this) list->Items(i)->Fdefault_stream = false;
}

void Tbase_output_stream::Setlanguage(const QString& value) {
  Flanguage = value;
  RefreshLabel();
}

void Tbase_output_stream::Setaudio_format(e_audio_format value) {
  Faudio_format = value;
  // Like the two setters below, this recomputes the derived values at once; on a stream that is
  // not audio just the choice is stored.
  Apply_Audio_Settings();
}

void Tbase_output_stream::Setno_dts(bool value) {
  Fno_dts = value;
  Apply_Audio_Settings();
}

void Tbase_output_stream::Setaudio_boost(int32_t value) {
  Faudio_boost = value;
  Apply_Audio_Settings();
}
