/*
 * Owns the text styles and finds them by name, under the list's own case rule. Merging and copying
 * work through each style's Assign, so the side effects of its setters apply here too, including
 * the single default flag. Styles live behind unique pointers, so a pointer handed out survives
 * growth of the list but not Clear or Assign.
 */
#include "dvd/subtitlestyle/TypeSettingList.h"

#include "foundation/system/PathText.h"

// FindByName relies on the null result, as a failed search passes -1 here.
TTypeSettingEntry* TTypeSettingList::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

// While the second style is being built the list still counts one, so it first calls itself "qel
// default"; the renaming makes it "qel default style #2".
TTypeSettingEntry* TTypeSettingList::Add() {
  FItems.push_back(std::make_unique<TTypeSettingEntry>(this));
  TTypeSettingEntry* style = FItems.back().get();
  // Named again now that the list counts it.
  style->SetName(style->UniqueDefaultName());
  style->ClearChangeFlag();
  return style;
}

int TTypeSettingList::FindSettingIndex(const QString& Name) const {
  const Qt::CaseSensitivity cs = Fcasesensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = Count() - 1; i >= 0; --i)
    if (FItems[static_cast<size_t>(i)]->Name().compare(Name, cs) == 0) return i;
  return -1;
}

TTypeSettingEntry* TTypeSettingList::GetUsedSetting(const QString& Name) {
  if (TTypeSettingEntry* style = FindByName(Name)) return style;
  return GetDefaultSetting();
}

// Styles added on the way are found by later lookups. If Source holds a name twice, the later one
// wins when overwriting, otherwise the first stays.
void TTypeSettingList::Merge(const TTypeSettingList* Source, bool overwrite_duplicate) {
  if (!Source || Source == this) return;
  for (const auto& style : Source->FItems) {
    if (TTypeSettingEntry* mine = FindByName(style->Name())) {
      if (overwrite_duplicate) mine->Assign(*style);
    } else {
      Add()->Assign(*style);
    }
  }
}

void TTypeSettingList::override_duplicates(const TTypeSettingList* Source) {
  if (!Source || Source == this) return;
  for (const auto& style : Source->FItems)
    if (TTypeSettingEntry* mine = FindByName(style->Name())) mine->Assign(*style);
}

void TTypeSettingList::Assign(const TTypeSettingList& Source) {
  if (&Source == this) return;
  Clear();
  // Adds without a lookup, so order and equal names are preserved.
  for (const auto& style : Source.FItems) Add()->Assign(*style);
  Fcasesensitive = Source.Fcasesensitive;
  FUsage = Source.FUsage;
}

// Never returns null. A style added here is not flagged, so default_style_name stays empty.
TTypeSettingEntry* TTypeSettingList::GetDefaultSetting() {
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

// Add returns styles with a clear flag, so a new one counts only after a setter changes it.
bool TTypeSettingList::Modified() const {
  for (const auto& style : FItems)
    if (style->Modified()) return true;
  return false;
}

void TTypeSettingList::ClearModifiedFlag() {
  for (const auto& style : FItems) style->ClearChangeFlag();
}

void TTypeSettingList::make_path_absolute(const QString& base) {
  for (const auto& style : FItems) style->Setfont_file(ExpandRelativePath(base, style->font_file()));
}

void TTypeSettingList::make_path_relative(const QString& base) {
  // Stores the text only: the file check would resolve a relative path against the working
  // directory, not base.
  for (const auto& style : FItems) style->Setfont_file_text(MakeRelativePath(base, style->font_file()));
}

// Styles sharing a file are counted separately, and list is appended to without being cleared.
int TTypeSettingList::Build_File_List(QStringList* list) const {
  int count = 0;
  for (const auto& style : FItems) {
    if (style->font_file().isEmpty()) continue;
    ++count;
    if (list) list->append(style->font_file());
  }
  return count;
}
