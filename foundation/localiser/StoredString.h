#pragma once
// Catalogue entries: an original text, the translation a file supplied, and the
// revision bookkeeping that decides whether the translation may be used.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

class TStored_Strings;
class TUnicodeIniFile;

enum TStored_string_status {
  STS_NEW_STRING = 0,
  STS_INVALID = 1,
  STS_NEED_UPDATE = 2,
  STS_NEED_KEY = 3,
  STS_CHECK_UPDATE = 4,
  STS_UP_TO_DATE = 5,
  STS_OBSOLETE = 6,
};

class TStored_string {
 public:
  explicit TStored_string(TStored_Strings* owner = nullptr);
  virtual ~TStored_string();
  TStored_string(const TStored_string&) = delete;
  TStored_string& operator=(const TStored_string&) = delete;

  TStored_Strings* Collection() const { return owner_; }

  const QString& original() const { return original_; }
  void set_original(const QString& text);

  QString locale;
  QString comment;
  int32_t revision = 0;
  int32_t locale_rev = 0;  // 0: not translated
  bool obsolete = false;
  QString key;
  bool ValidationRequired = false;

  TStored_string_status status() const;
  // The lookup key of the entry.
  virtual QString StringForSorting() const { return original_; }
  virtual void SetStringForSorting(const QString& text) { set_original(text); }

  // True when forced or up to date.
  virtual bool update_locale(bool force);
  // Takes S as the new original with the owner's revision; true when it changed.
  bool update_original(const QString& S);
  // The check value of locale and locale_rev: eight upper-case hex digits.
  QString BuildKey() const;
  bool KeyValid() const;
  virtual void AssignTo(TStored_string& target) const;

  // The entry's section of a translation file (withLocale) or of an originals file.
  virtual void Save(TUnicodeIniFile& ini, const QString& section, bool withLocale) const;
  virtual void SaveOriginal(TUnicodeIniFile& ini, const QString& section) const;
  // The section of an originals file; false when it holds no entry.
  virtual bool LoadOriginal(const TUnicodeIniFile& ini, const QString& section);
  // The translation fields of a translation file's section.
  void LoadLocale(const TUnicodeIniFile& ini, const QString& section);

 protected:
  // Runs change and moves the entry in its owner's lookup when its key changed.
  template <class F>
  void Rekey(F change);
  void WriteCommonKeys(TUnicodeIniFile& ini, const QString& section, bool withLocale) const;

 private:
  friend class TStored_Strings;
  TStored_Strings* owner_;
  bool listed_ = false;  // in the owner's items and lookup
  QString original_;
};

class Tin_code_string : public TStored_string {
 public:
  using TStored_string::TStored_string;

  QString tag;  // a group name for translators, such as "log"
  bool OkToApply() const { return okToApply_; }
  void ClearOkToApply() { okToApply_ = false; }

  bool update_locale(bool force) override;
  void AssignTo(TStored_string& target) const override;
  void Save(TUnicodeIniFile& ini, const QString& section, bool withLocale) const override;
  void SaveOriginal(TUnicodeIniFile& ini, const QString& section) const override;
  bool LoadOriginal(const TUnicodeIniFile& ini, const QString& section) override;

 private:
  bool okToApply_ = false;
};

class Tin_comp_string : public TStored_string {
 public:
  using TStored_string::TStored_string;

  const QString& name() const { return name_; }
  const QString& prop_name() const { return prop_name_; }
  int32_t prop_index() const { return prop_index_; }
  void set_name(const QString& value);
  void set_prop_name(const QString& value);
  void set_prop_index(int32_t value);

  // The live component; cleared by itself when the component is destroyed.
  QPointer<QObject> source;

  // name.prop_name[.prop_index]; empty without a name.
  QString StringForSorting() const override;
  void SetStringForSorting(const QString& text) override;

  // Writes the translation into the bound component when it may be used, else the original.
  bool update_locale(bool force) override;
  bool restore_original();
  void Save(TUnicodeIniFile& ini, const QString& section, bool withLocale) const override;
  void SaveOriginal(TUnicodeIniFile& ini, const QString& section) const override;
  bool LoadOriginal(const TUnicodeIniFile& ini, const QString& section) override;

 private:
  QString name_;
  QString prop_name_;
  int32_t prop_index_ = -1;
};
