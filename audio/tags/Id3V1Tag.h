#pragma once
// The 128-byte ID3v1 / ID3v1.1 record at the end of a file.

#include "audio/tags/AudioTag.h"

class TId3V1Tag : public TAudioTag {
 public:
  explicit TId3V1Tag(TAudioTagList* aParent) : TAudioTag(aParent) {
    FTagFormat = TAG_ID3_1_0;
    FPriority = 1;
  }
  bool Probe(TStream& S) override;
  bool Decode(TStream& S) override;
  // Appends a record made from the lines: 1.1 when "track" is a number above 0.
  bool Encode(TStream& S) override;
};
