#pragma once
// The chapters of a title set, as far as the title-set model needs them: each chapter's
// real start and whether it is active.

#include <cstdint>

#include "media/model/AvFileTypes.h"
#include "media/model/ModelCollection.h"

class Tchapter : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;

  // Microseconds; NO_TIME until the encoder reaches the chapter.
  int64_t real_start_pts() const { return Freal_start_pts; }
  void Setreal_start_pts(int64_t value) { Freal_start_pts = value; }
  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value; }

  void AssignTo(TPersistent& Dest) const override;

 private:
  int64_t Freal_start_pts = NO_TIME;
  bool FActive = true;
};

class TChapter_collection : public TCollectionOf<Tchapter> {
 public:
  // Owned by a title set.
  explicit TChapter_collection(TPersistent* Owner);
};
