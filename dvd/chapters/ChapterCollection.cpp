/*
 * Copies a chapter's start and active flag to another chapter, ignoring other target types, and
 * gives the collection its chapter factory.
 */
#include "dvd/chapters/ChapterCollection.h"

#include <memory>

void Tchapter::AssignTo(TPersistent& Dest) const {
  if (auto* dest = dynamic_cast<Tchapter*>(&Dest); dest && dest != this) {
    dest->Freal_start_pts = Freal_start_pts;
    dest->FActive = FActive;
  }
}

TChapter_collection::TChapter_collection(TPersistent* Owner)
    : TCollectionOf<Tchapter>(Owner, [](TCollection& c) { return std::make_unique<Tchapter>(&c); }) {}
