/*
 * Lets a snap from a customizer replace or remove a page's audio file, and copies and publishes
 * the file's settings. The source owns its gain track from construction on, so mixes() can
 * dereference it without a check.
 */
#include "authoring/menu/AudioSource.h"

#include "authoring/menu/MenuCustomizer.h"

Taudio_source::Taudio_source(TCollection* Collection)
    : TLoadable_element(Collection), Fmixes(std::make_unique<TScene_audio_processings>(this)) {}

// A null track is ignored, which keeps Fmixes non-null.
void Taudio_source::Setmixes(std::unique_ptr<TScene_audio_processings> value) {
  if (value) Fmixes = std::move(value);
}

// Remove is set on every path. A delete requests removal even when the source is not customizable,
// but clears the value only when it is.
void Taudio_source::map_snap(const TMenu_customizer& snap, bool& Remove) {
  if (snap.cust_action() == SNAPACTION_DELETE) {
    if (customizable()) Setvalue(QString());
    Remove = true;
    return;
  }
  if (snap.cust_action() == SNAPACTION_REPLACE && customizable()) {
    Setvalue(snap.value());
    Fsrc_stream_index = snap.src_stream_index();
    Fsrc_start_pts = snap.src_start_pts();
    Setsrc_height(snap.src_height());
    Setsrc_width(snap.src_width());
  }
  // Applies after a replacement as well as when nothing was replaced: a source with no file is to
  // be removed.
  Remove = value().isEmpty();
}

void Taudio_source::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<Taudio_source*>(&Dest);
  if (!d || d == this) return;
  TLoadable_element::AssignTo(Dest);
  d->Fsrc_stream_index = Fsrc_stream_index;
  d->Fsrc_start_pts = Fsrc_start_pts;
  // Copies the contents into the destination's own track, so the two sources never share one.
  d->Fmixes->Assign(*Fmixes);
}

const TMenuProps& Taudio_source::PublishedProps() const {
  using C = Taudio_source;
  static const TMenuProps props = [] {
    TMenuProps p = ElementProps();
    p.push_back(PublishedValue<C>("src_stream_index", &C::src_stream_index, &C::Setsrc_stream_index, -1));
    p.push_back(PublishedValue<C>("src_start_pts", &C::src_start_pts, &C::Setsrc_start_pts, int64_t{0}));
    p.push_back(PublishedObject<C>("mixes", &C::mixes));
    return p;
  }();
  return props;
}

Taudio_sources::Taudio_sources(TPersistent* Owner)
    : TCollectionOf<Taudio_source>(Owner, [](TCollection& c) { return std::make_unique<Taudio_source>(&c); }) {}
