#pragma once
// The APEv2 tag at the end of a file, before an ID3v1 record when there is one.

#include "audio/tags/AudioTag.h"

class TAPEV2Tag : public TAudioTag {
 public:
  explicit TAPEV2Tag(TAudioTagList* aParent) : TAudioTag(aParent) {
    FTagFormat = TAG_APE_2;
    FPriority = 150;
  }
  bool Probe(TStream& S) override;
  bool Decode(TStream& S) override;

 private:
  bool FHaveID3V1 = false;
  bool FHaveHeader = false;
};
