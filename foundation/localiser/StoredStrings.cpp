/*
 * Keeps a catalogue's entries in a vector, which owns them and fixes their order, and in a hash
 * that finds them by key. Append and Delete change both together and tell the catalogue's owner.
 * Translation files are matched by each section's key, not its number, so a file still fits after
 * entries have moved. Loading fills in translations, and update_locale then judges them and keeps
 * the count of usable ones.
 */
#include "foundation/localiser/StoredStrings.h"

#include <algorithm>

#include "foundation/locale/LiteralQuoting.h"
#include "foundation/locale/UnicodeIniFile.h"

namespace {

const QString kGlobal = QStringLiteral("Global");

}  // namespace

// Clearing listed_ stops an entry from reaching for the emptied lookup if its key changes while it
// is being torn down.
TStored_Strings::~TStored_Strings() {
  hash_.Clear();
  for (auto& entry : items_) entry->listed_ = false;
}

int TStored_Strings::IndexOf(const TStored_string* entry) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == entry) return static_cast<int>(i);
  }
  return -1;
}

TStored_string* TStored_Strings::Find(const QString& S) const { return hash_.ValueOf(S); }

bool TStored_Strings::Find(const QString& S, int& index) const {
  index = IndexOf(Find(S));
  return index >= 0;
}

// The entry needs its final key before it comes here, as direct_add ensures. The owner is told
// last, when the entry can already be found.
TStored_string& TStored_Strings::Append(std::unique_ptr<TStored_string> entry) {
  TStored_string& added = *entry;
  items_.push_back(std::move(entry));
  hash_.Add(added.StringForSorting(), &added);
  added.listed_ = true;
  if (owner_) owner_->StoredStringNotify(added, cnAdded);
  return added;
}

TStored_string& TStored_Strings::Find_or_add(const QString& S, bool* found) {
  TStored_string* entry = Find(S);
  if (found) *found = entry != nullptr;
  return entry ? *entry : direct_add(S);
}

TStored_string& TStored_Strings::direct_add(const QString& S) {
  std::unique_ptr<TStored_string> entry = NewItem();
  entry->SetStringForSorting(S);
  return Append(std::move(entry));
}

// The owner is told while the entry can still be found. The hash needs the entry's key, so its
// pair goes before erase destroys the entry.
void TStored_Strings::Delete(int index) {
  TStored_string& entry = Items(index);
  if (owner_) owner_->StoredStringNotify(entry, cnDeleting);
  hash_.Remove(entry.StringForSorting(), &entry);
  entry.listed_ = false;
  items_.erase(items_.begin() + index);
}

void TStored_Strings::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

int TStored_Strings::update_locale(bool force) {
  int count = 0;
  for (auto& entry : items_) count += entry->update_locale(force) ? 1 : 0;
  nbValidLocales_ = count;
  return count;
}

void TStored_Strings::restore_original() {
  for (auto& entry : items_) {
    entry->locale.clear();
    entry->locale_rev = 0;
  }
  nbValidLocales_ = 0;
}

int TStored_Strings::remove_obsolete() {
  int removed = 0;
  // Runs downwards because Delete shifts the later entries; going up would skip the one after each
  // removal.
  for (int i = Count() - 1; i >= 0; --i) {
    if (Items(i).obsolete) {
      Delete(i);
      ++removed;
    }
  }
  return removed;
}

QString TStored_Strings::SectionName(int index) const {
  return QStringLiteral("%1").arg(index, 4, 16, QLatin1Char('0')).toUpper() + SectionSuffix();
}

QString TStored_Strings::CountKey() const { return ItemClassName() + QStringLiteral("_count"); }

QStringList TStored_Strings::PresentSections(const TUnicodeIniFile& ini) const {
  // A count is only believed as far as the file holds sections, and a section
  // number that was skipped costs none of the later ones.
  const int count = ini.ReadInteger(kGlobal, CountKey(), 0);
  const QString suffix = SectionSuffix();
  std::vector<std::pair<qulonglong, QString>> numbered;
  for (const QString& name : ini.SectionNames()) {
    // The suffix tells the two catalogues apart in a shared file, and what precedes it must be
    // hexadecimal: 001A_INCOMP is number 26, while a section named Strange is passed over.
    if (!name.endsWith(suffix, Qt::CaseInsensitive)) continue;
    bool ok = false;
    const qulonglong number = name.left(name.size() - suffix.size()).toULongLong(&ok, 16);
    if (ok) numbered.emplace_back(number, name);
  }
  // Stable, so sections whose names give the same number, such as 1_INCODE and 0001_INCODE, keep
  // the order SectionNames gave.
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList sections;
  for (const auto& [number, name] : numbered) {
    // A count of zero, which is also the default, yields no sections at all.
    if (sections.size() >= count) break;
    sections << name;
  }
  return sections;
}

void TStored_Strings::Save(TUnicodeIniFile& ini, bool withLocale) const {
  ini.WriteInteger(kGlobal, CountKey(), Count());
  for (int i = 0; i < Count(); ++i) Items(i).Save(ini, SectionName(i), withLocale);
}

void TStored_Strings::Save_original(TUnicodeIniFile& ini) const {
  ini.WriteInteger(kGlobal, CountKey(), Count());
  for (int i = 0; i < Count(); ++i) Items(i).SaveOriginal(ini, SectionName(i));
}

void TStored_Strings::Load_original(const TUnicodeIniFile& ini) {
  Clear();
  for (const QString& section : PresentSections(ini)) {
    std::unique_ptr<TStored_string> entry = NewItem();
    if (entry->LoadOriginal(ini, section)) Append(std::move(entry));
  }
}

void TStored_Strings::Load(const TUnicodeIniFile& ini, bool forEdition, TStored_Strings* inCode) {
  for (auto& entry : items_) {
    entry->locale.clear();
    entry->locale_rev = 0;
    entry->key.clear();
  }
  for (const QString& section : PresentSections(ini)) {
    const QString key = SectionKey(ini, section);
    if (key.isEmpty()) continue;
    TStored_string* entry = Find(key);
    // A hit here puts the translation into inCode's entry. Load inCode first, since its own Load
    // begins by wiping its translations.
    if (!entry && forEdition && inCode && inCode != this) {
      entry = inCode->Find(UnquoteLiteral(ini.ReadString(section, QStringLiteral("original"))));
    }
    if (!entry && forEdition) {
      std::unique_ptr<TStored_string> added = NewItem();
      if (!added->LoadOriginal(ini, section)) continue;
      // Obsolete outranks every other status, so the added entry is not applied unless forced, and
      // remove_obsolete can drop it again.
      added->obsolete = true;
      entry = &Append(std::move(added));
    }
    if (entry) entry->LoadLocale(ini, section);
  }
}

void Tin_code_strings::restore_original() {
  TStored_Strings::restore_original();
  for (int i = 0; i < Count(); ++i) Items(i).ClearOkToApply();
}

std::unique_ptr<TStored_string> Tin_code_strings::NewItem() { return std::make_unique<Tin_code_string>(this); }

QString Tin_code_strings::SectionKey(const TUnicodeIniFile& ini, const QString& section) const {
  return UnquoteLiteral(ini.ReadString(section, QStringLiteral("original")));
}

// Unlike the base version this keeps locale and locale_rev, so a later update_locale can put the
// translations back.
void Tin_comps_strings::restore_original() {
  for (int i = 0; i < Count(); ++i) Items(i).restore_original();
}

int Tin_comps_strings::Remove_component_ref(const QObject* component) {
  int count = 0;
  for (int i = 0; i < Count(); ++i) {
    Tin_comp_string& entry = Items(i);
    // Unbound entries hold a null source, so a null component has to be ruled out or it would
    // match them.
    if (component && entry.source == component) {
      entry.source.clear();
      ++count;
    }
  }
  return count;
}

std::unique_ptr<TStored_string> Tin_comps_strings::NewItem() { return std::make_unique<Tin_comp_string>(this); }

QString Tin_comps_strings::SectionKey(const TUnicodeIniFile& ini, const QString& section) const {
  return ini.ReadString(section, QStringLiteral("control"));
}
