#pragma once
// The Vorbis comment metadata block of a FLAC file.

#include "audio/tags/AudioTag.h"

class TFlacTag : public TAudioTag {
 public:
  explicit TFlacTag(TAudioTagList* aParent) : TAudioTag(aParent) {
    FTagFormat = TAG_FLAC;
    FPriority = 10;
  }
  bool Probe(TStream& S) override;
  bool Decode(TStream& S) override;
};
