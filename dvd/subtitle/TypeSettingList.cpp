/*
 * Manages named text styles and the rule that at most one per list is the default. Copies go
 * through SetDefault_style, so the rule also holds when flagged styles arrive by Merge or Assign.
 * The list owns its entries, and Clear or Assign invalidates pointers handed out earlier.
 */
#include "dvd/subtitle/TypeSettingList.h"

void TTypeSettingEntry::Assign(const TTypeSettingEntry& Source) {
  if (&Source == this) return;
  FName = Source.FName;
  FCodePage = Source.FCodePage;
  FRenderResX = Source.FRenderResX;
  FRenderResY = Source.FRenderResY;
  SetDefault_style(Source.FDefault_style);
}

void TTypeSettingEntry::SetDefault_style(bool value) {
  FDefault_style = value;
  if (!value || !FCollection) return;
  // Writes the other flags directly; only setting a flag needs to touch the rest of the list.
  for (const auto& other : FCollection->FItems)
    if (other.get() != this) other->FDefault_style = false;
}

TTypeSettingEntry* TTypeSettingList::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

QString TTypeSettingList::UniqueDefaultName() const {
  if (Count() <= 1) return QStringLiteral("qel default");
  // Add has already appended the unnamed entry, so with two older styles the search starts at #3
  // and climbs past taken names.
  for (int n = Count();; ++n) {
    QString name = QStringLiteral("qel default style #%1").arg(n);
    if (FindSettingIndex(name) < 0) return name;
  }
}

TTypeSettingEntry* TTypeSettingList::Add() {
  FItems.push_back(std::make_unique<TTypeSettingEntry>(this));
  FItems.back()->SetName(UniqueDefaultName());
  return FItems.back().get();
}

int TTypeSettingList::FindSettingIndex(const QString& Name) const {
  const Qt::CaseSensitivity cs = Fcasesensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = Count() - 1; i >= 0; --i)
    if (FItems[static_cast<size_t>(i)]->Name().compare(Name, cs) == 0) return i;
  return -1;
}

void TTypeSettingList::Merge(const TTypeSettingList* Source, bool overwrite_duplicate) {
  if (!Source || Source == this) return;
  for (const auto& style : Source->FItems) {
    // Of equal names within Source, the first is added and later ones meet it here: they replace
    // it only when overwriting. A flagged style that is copied takes the default away from this
    // list's own.
    if (TTypeSettingEntry* mine = FindByName(style->Name())) {
      if (overwrite_duplicate) mine->Assign(*style);
    } else {
      Add()->Assign(*style);
    }
  }
}

void TTypeSettingList::Assign(const TTypeSettingList& Source) {
  if (&Source == this) return;
  Clear();
  for (const auto& style : Source.FItems) Add()->Assign(*style);
}

TTypeSettingEntry* TTypeSettingList::GetDefaultSetting() {
  // The style added here is not flagged, so default_style_name stays empty.
  if (FItems.empty()) return Add();
  for (const auto& style : FItems)
    if (style->Default_style()) return style.get();
  return FItems.front().get();
}

QString TTypeSettingList::default_style_name() const {
  for (const auto& style : FItems)
    if (style->Default_style()) return style->Name();
  return {};
}

void TTypeSettingList::Setdefault_style_name(const QString& value) {
  if (TTypeSettingEntry* style = FindByName(value)) style->SetDefault_style(true);
}
