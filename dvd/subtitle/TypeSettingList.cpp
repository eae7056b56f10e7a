#include "dvd/subtitle/TypeSettingList.h"

TTypeSettingEntry* TTypeSettingList::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

TTypeSettingEntry* TTypeSettingList::Find(const QString& Name) const {
  for (const auto& item : FItems)
    if (item->Name().compare(Name, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

TTypeSettingEntry* TTypeSettingList::Add(const QString& Name) {
  FItems.push_back(std::make_unique<TTypeSettingEntry>(Name));
  return FItems.back().get();
}

void TTypeSettingList::Merge(const TTypeSettingList& Other, bool overwrite) {
  if (&Other == this) return;
  for (const auto& item : Other.FItems) {
    if (TTypeSettingEntry* mine = Find(item->Name())) {
      if (overwrite) *mine = *item;
    } else {
      FItems.push_back(std::make_unique<TTypeSettingEntry>(*item));
    }
  }
}

void TTypeSettingList::Assign(const TTypeSettingList& Source) {
  if (&Source == this) return;
  Clear();
  Merge(Source, false);
  Fdefault_style_name = Source.Fdefault_style_name;
}

void TTypeSettingList::Clear() { FItems.clear(); }

TTypeSettingEntry* TTypeSettingList::GetDefaultSetting() const {
  if (TTypeSettingEntry* named = Find(Fdefault_style_name)) return named;
  return Items(0);
}
