#pragma once
// The two catalogues of a localiser: in-code texts and component texts, each with
// its lookup by key and its sections in translation and originals files.

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/localiser/StoredString.h"
#include "foundation/localiser/StoredStringHash.h"

class TUnicodeIniFile;
class Tin_code_strings;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// What a catalogue asks of the localiser that owns it.
class TCatalogueOwner {
 public:
  virtual ~TCatalogueOwner() = default;
  // The revision new entries and changed originals take.
  virtual int32_t CatalogueRevision() const = 0;
  virtual void StoredStringNotify(TStored_string& entry, TCollectionNotification action) = 0;
};

class TStored_Strings {
 public:
  explicit TStored_Strings(TCatalogueOwner* owner = nullptr) : owner_(owner) {}
  virtual ~TStored_Strings();
  TStored_Strings(const TStored_Strings&) = delete;
  TStored_Strings& operator=(const TStored_Strings&) = delete;

  TCatalogueOwner* Owner() const { return owner_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TStored_string& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
  int IndexOf(const TStored_string* entry) const;

  TStored_string* Find(const QString& S) const;
  bool Find(const QString& S, int& index) const;
  TStored_string& Find_or_add(const QString& S, bool* found = nullptr);
  TStored_string& direct_add(const QString& S);
  void Delete(int index);
  void Clear();

  // Calls update_locale on every entry; the count that answered true.
  int update_locale(bool force);
  int nb_valid_locales() const { return nbValidLocales_; }
  // Every text falls back to its original.
  virtual void restore_original();
  int remove_obsolete();

  void Save(TUnicodeIniFile& ini, bool withLocale) const;
  void Save_original(TUnicodeIniFile& ini) const;
  void Load_original(const TUnicodeIniFile& ini);
  // Fills the translations from a translation file. forEdition (translation tools)
  // also adds the file's unknown sections as obsolete entries; inCode then lets a
  // component section supply the translation of an in-code entry of the same original.
  void Load(const TUnicodeIniFile& ini, bool forEdition, TStored_Strings* inCode = nullptr);

  // "0000_INCODE", "001A_INCOMP".
  QString SectionName(int index) const;
  QString CountKey() const;

 protected:
  virtual std::unique_ptr<TStored_string> NewItem() = 0;
  virtual QString SectionSuffix() const = 0;
  virtual QString ItemClassName() const = 0;
  // The lookup key of a translation file's section; empty when it names none.
  virtual QString SectionKey(const TUnicodeIniFile& ini, const QString& section) const = 0;

 private:
  friend class TStored_string;
  TStored_string& Append(std::unique_ptr<TStored_string> entry);
  // The file's sections of this catalogue in number order, whatever numbers are
  // missing; no more than the file's count says.
  QStringList PresentSections(const TUnicodeIniFile& ini) const;

  TCatalogueOwner* owner_;
  std::vector<std::unique_ptr<TStored_string>> items_;
  TStored_StringHash hash_;
  int nbValidLocales_ = 0;
};

class Tin_code_strings : public TStored_Strings {
 public:
  using TStored_Strings::TStored_Strings;
  Tin_code_string& Items(int index) const { return static_cast<Tin_code_string&>(TStored_Strings::Items(index)); }
  using TStored_Strings::Find;
  Tin_code_string* Find(const QString& S) const { return static_cast<Tin_code_string*>(TStored_Strings::Find(S)); }
  Tin_code_string& Find_or_add(const QString& S, bool* found = nullptr) {
    return static_cast<Tin_code_string&>(TStored_Strings::Find_or_add(S, found));
  }
  Tin_code_string& direct_add(const QString& S) {
    return static_cast<Tin_code_string&>(TStored_Strings::direct_add(S));
  }
  void restore_original() override;

 protected:
  std::unique_ptr<TStored_string> NewItem() override;
  QString SectionSuffix() const override { return QStringLiteral("_INCODE"); }
  QString ItemClassName() const override { return QStringLiteral("Tin_code_string"); }
  QString SectionKey(const TUnicodeIniFile& ini, const QString& section) const override;
};

class Tin_comps_strings : public TStored_Strings {
 public:
  using TStored_Strings::TStored_Strings;
  Tin_comp_string& Items(int index) const { return static_cast<Tin_comp_string&>(TStored_Strings::Items(index)); }
  using TStored_Strings::Find;
  Tin_comp_string* Find(const QString& S) const { return static_cast<Tin_comp_string*>(TStored_Strings::Find(S)); }
  Tin_comp_string& Find_or_add(const QString& S, bool* found = nullptr) {
    return static_cast<Tin_comp_string&>(TStored_Strings::Find_or_add(S, found));
  }
  Tin_comp_string& direct_add(const QString& S) {
    return static_cast<Tin_comp_string&>(TStored_Strings::direct_add(S));
  }
  // Writes every bound entry's original back into its component.
  void restore_original() override;
  // Unbinds every entry bound to component; the count.
  int Remove_component_ref(const QObject* component);

 protected:
  std::unique_ptr<TStored_string> NewItem() override;
  QString SectionSuffix() const override { return QStringLiteral("_INCOMP"); }
  QString ItemClassName() const override { return QStringLiteral("Tin_comp_string"); }
  QString SectionKey(const TUnicodeIniFile& ini, const QString& section) const override;
};
