#pragma once
// The extended content description object of an ASF (WMA, WMV) header.

#include "audio/tags/AudioTag.h"

class TAsfTag : public TAudioTag {
 public:
  explicit TAsfTag(TAudioTagList* aParent) : TAudioTag(aParent) {
    FTagFormat = TAG_ASF;
    FPriority = 150;
  }
  bool Probe(TStream& S) override;
  bool Decode(TStream& S) override;
  // A generic name without a line of its own is looked up under its WMA name.
  QString GetPropAsString(const QString& Name) const override;
};
