/*
 * Keeps a list of heap-held items that the collection owns. Add gives an item its back pointer and
 * Extract clears it, while Index searches the collection for the item, so positions are not stored
 * and stay right after Move or Delete. Copying starts at Assign on the destination, which calls
 * the source's AssignTo.
 */
#include "media/model/ModelCollection.h"

#include <algorithm>
#include <utility>

void TPersistent::AssignTo(TPersistent&) const {}

int TCollectionItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

TCollection::TCollection(TPersistent* Owner, ItemFactory ItemClass) : FOwner(Owner), FItemClass(std::move(ItemClass)) {}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Item(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

int TCollection::IndexOf(const TCollectionItem* Item) const {
  auto it = std::find_if(FItems.begin(), FItems.end(), [Item](const auto& p) { return p.get() == Item; });
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TCollectionItem* TCollection::Add() {
  auto item = FItemClass(*this);
  // Set here whatever the factory passed to the constructor, so Index works even for an item built
  // without a collection.
  item->FCollection = this;
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

void TCollection::Delete(int Index) {
  TCollectionItem* item = Item(Index);
  if (!item) return;
  // Taken out first, so that the item's destructor sees a collection without it.
  std::unique_ptr<TCollectionItem> owned = std::move(FItems[static_cast<size_t>(Index)]);
  FItems.erase(FItems.begin() + Index);
}

std::unique_ptr<TCollectionItem> TCollection::Extract(int Index) {
  if (!Item(Index)) return nullptr;
  std::unique_ptr<TCollectionItem> owned = std::move(FItems[static_cast<size_t>(Index)]);
  FItems.erase(FItems.begin() + Index);
  owned->FCollection = nullptr;
  return owned;
}

void TCollection::Move(int From, int To) {
  if (!Item(From)) return;
  To = std::clamp(To, 0, Count() - 1);
  std::unique_ptr<TCollectionItem> owned = std::move(FItems[static_cast<size_t>(From)]);
  FItems.erase(FItems.begin() + From);
  // To counts in the list after the removal: moving 0 to 2 in A, B, C first leaves B, C and then
  // gives B, C, A.
  FItems.insert(FItems.begin() + To, std::move(owned));
}

void TCollection::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
}

void TCollection::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<TCollection*>(&Dest);
  if (!dest || dest == this) return;
  dest->Clear();
  // Add uses the destination's factory, so the copies take its item class, not the source's.
  for (const auto& item : FItems) dest->Add()->Assign(*item);
}
