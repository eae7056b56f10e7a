/*
 * Keeps the output streams of one media type within the DVD limit and maps stream numbers to list
 * indexes. It also carries the user's choices over a rebuild: Push_State copies the streams into a
 * private list, and Pop_State puts the choices back by index and drops the copy. A stream that
 * loses its last source is parked by release and freed later, because release is called from
 * inside that stream's own method.
 */
#include "media/model/BaseOutputStreams.h"

#include <algorithm>

#include "media/model/BaseStream.h"

namespace {

// Indexed by media type: video, audio, data, subtitle.
constexpr int kLimits[] = {1, 8, 0, 32};
// Each base has its index bits clear, so number and index convert by masking: 128 plus audio index
// 2 is 130, and 130 & 7 is 2 again.
constexpr int kNumberBases[] = {192, 128, 0, 32};
constexpr int kIndexBits[] = {2, 3, 0, 5};

// Guards the table lookups: the unknown type is negative, and types beyond subtitles have no
// entry.
bool InTable(AVMediaType type) { return type >= AVMEDIA_TYPE_VIDEO && type <= AVMEDIA_TYPE_SUBTITLE; }

}  // namespace

int OutputStreamLimit(AVMediaType type) { return InTable(type) ? kLimits[type] : 0; }
int OutputStreamNumberBase(AVMediaType type) { return InTable(type) ? kNumberBases[type] : 0; }
int OutputStreamIndexBits(AVMediaType type) { return InTable(type) ? kIndexBits[type] : 0; }

Tbase_output_streams::Tbase_output_streams(TPersistent* AOwner, const TypedFactory& ItemClass, AVMediaType StreamType)
    : TCollectionOf<Tbase_output_stream>(AOwner, ItemClass), FItemClass(ItemClass), Fstream_type(StreamType) {}

Tbase_output_streams::~Tbase_output_streams() {
  FPushedState.reset();
  Clear();
}

Tbase_output_stream* Tbase_output_streams::Add() {
  free_released();
  // Callers must expect null: a ninth audio stream is refused, and a data list takes none.
  if (Count() >= OutputStreamLimit(Fstream_type)) return nullptr;
  return TCollectionOf<Tbase_output_stream>::Add();
}

Tbase_output_stream* Tbase_output_streams::by_stream_number(int Number) const {
  const int bits = OutputStreamIndexBits(Fstream_type);
  // The high bits are ignored: audio number 133 & 7 selects index 5.
  return bits ? Items(Number & ((1 << bits) - 1)) : nullptr;
}

void Tbase_output_streams::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<Tbase_output_streams*>(&Dest);
  if (!dest || dest == this) return;
  dest->free_released();
  // Set before the items are copied, since a stream asks its list for its media type.
  dest->Fstream_type = Fstream_type;
  TCollection::AssignTo(Dest);
}

bool Tbase_output_streams::Is_Gapless() const {
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->gapless()) return false;
  return true;
}

bool Tbase_output_streams::has_default() const { return default_stream_index() >= 0; }

bool Tbase_output_streams::set_default(const QString& language) {
  int chosen = -1;
  for (int i = 0; i < Count() && chosen < 0; ++i)
    if (Items(i)->language() == language) chosen = i;
  // Without a match chosen is still -1, which clears every default flag.
  Setdefault_stream_index(chosen);
  return chosen >= 0;
}

void Tbase_output_streams::reindex() {
  // Each stream already stands at i; the call is made to rewrite the destination numbers of its
  // sources.
  for (int i = 0; i < Count(); ++i) Items(i)->SetIndex(i);
}

void Tbase_output_streams::Push_State() {
  // The saved list has no owner, so its streams find no project, and assigning leaves their source
  // slots empty. A second push overwrites the first.
  if (!FPushedState) FPushedState = std::make_unique<Tbase_output_streams>(nullptr, FItemClass, Fstream_type);
  FPushedState->Assign(*this);
}

void Tbase_output_streams::Pop_State(bool audio_reset) {
  if (!FPushedState) return;
  // Taking the state out uses it up: another pop does nothing until the next push.
  const std::unique_ptr<Tbase_output_streams> saved = std::move(FPushedState);
  for (int i = 0, n = std::min(Count(), saved->Count()); i < n; ++i) {
    const Tbase_output_stream& was = *saved->Items(i);
    Tbase_output_stream& now = *Items(i);
    if (was.user_thumb()) {
      now.Setthumb_label(was.thumb_label());
      // Set explicitly, as the label setter raises the flag only for a different text. This must
      // precede the audio setters, which would otherwise regenerate the label.
      now.Setuser_thumb(true);
      now.Setthumb_style(was.thumb_style());
    }
    // A reset takes the project's audio values and leaves the language of the rebuilt stream;
    // without a project the saved values return.
    if (IDvdOutputDefaults* project = audio_reset ? now.owner_DVD() : nullptr) {
      now.Setaudio_format(project->audio_format());
      now.Setaudio_boost(project->audio_boost());
      now.Setno_dts(project->No_DTS());
    } else {
      now.Setaudio_format(was.audio_format());
      now.Setaudio_boost(was.audio_boost());
      now.Setno_dts(was.no_dts());
      now.Setlanguage(was.language());
    }
    if (was.default_stream()) now.Setdefault_stream(true);
  }
}

void Tbase_output_streams::remap_sources(const std::vector<TBase_stream*>& Old,
                                         const std::vector<TBase_stream*>& Updated) {
  for (int i = 0; i < Count(); ++i) {
    Tbase_output_stream* stream = Items(i);
    for (TBase_stream*& source : stream->input_sources) {
      if (!source) continue;
      // Old and Updated pair up by index, so both must be in the same order. A source whose index
      // lies past the end of Updated leaves an empty slot.
      const auto at = static_cast<size_t>(std::find(Old.begin(), Old.end(), source) - Old.begin());
      source = at < Updated.size() ? Updated[at] : nullptr;
      // The new source must know its output, or its destruction would leave this slot dangling.
      if (source) source->Setoutput_stream(stream);
    }
  }
}

void Tbase_output_streams::release(Tbase_output_stream* Stream) {
  const int index = IndexOf(Stream);
  // Extract hands over ownership without destroying the stream; one that is not in this list is
  // ignored.
  if (index >= 0) FReleased.push_back(Extract(index));
}

void Tbase_output_streams::free_released() { FReleased.clear(); }

int Tbase_output_streams::default_stream_index() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->default_stream()) return i;
  return -1;
}

void Tbase_output_streams::Setdefault_stream_index(int value) {
  for (int i = 0; i < Count(); ++i)
    if (i != value) Items(i)->Setdefault_stream(false);
  // Relies on Items giving null outside the list, so -1 means no default.
  if (Tbase_output_stream* chosen = Items(value)) chosen->Setdefault_stream(true);
}

QString Tbase_output_streams::default_stream_language() const {
  const Tbase_output_stream* chosen = Items(default_stream_index());
  return chosen ? chosen->language() : QString();
}
