#pragma once
// An audio file that plays on a page, with its gain track.

#include <memory>

#include "authoring/menu/LoadableElement.h"
#include "authoring/menu/SceneAnimation.h"

class TMenu_customizer;

class Taudio_source : public TLoadable_element {
 public:
  explicit Taudio_source(TCollection* Collection = nullptr);

  int32_t src_stream_index() const { return Fsrc_stream_index; }
  void Setsrc_stream_index(int32_t v) { Fsrc_stream_index = v; }
  int64_t src_start_pts() const { return Fsrc_start_pts; }
  void Setsrc_start_pts(int64_t v) { Fsrc_start_pts = v; }
  TScene_audio_processings& mixes() const { return *Fmixes; }
  // Takes the track over (its writer replaces the reference).
  void Setmixes(std::unique_ptr<TScene_audio_processings> value);

  void map_snap(const TMenu_customizer& snap, bool& Remove);

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;

 private:
  int32_t Fsrc_stream_index = -1;
  int64_t Fsrc_start_pts = 0;
  std::unique_ptr<TScene_audio_processings> Fmixes;
};

class Taudio_sources : public TCollectionOf<Taudio_source> {
 public:
  explicit Taudio_sources(TPersistent* Owner);
};
