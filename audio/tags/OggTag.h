#pragma once
// The Vorbis comments of an Ogg Vorbis file.

#include "audio/tags/AudioTag.h"

class TOggTag : public TAudioTag {
 public:
  explicit TOggTag(TAudioTagList* aParent) : TAudioTag(aParent) {
    FTagFormat = TAG_OGGVORBIS;
    FPriority = 150;
  }
  bool Probe(TStream& S) override;
  bool Decode(TStream& S) override;
};
