#pragma once
// One translation file of a program (its header; the entries are read when it is
// applied) and the list of a localiser's files.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/locale/LocaleIds.h"

class TLocaliser;
class TUnicodeIniFile;

// CP_UTF8: the character set of the system here, in place of its ANSI code page.
constexpr int32_t kSystemAnsiCodePage = 65001;

// Dates in the files: en-US short date and long time ("12/14/2026 1:17:52 PM"), and
// the user's long date and long time for people to read.
QString EnUsDateTimeText(const QDateTime& moment);
QDateTime EnUsDateTimeFromText(const QString& text);
QString UserDateTimeText(const QDateTime& moment);

class TLocale_file {
 public:
  static const QString kIdent;  // "Qel Unicode localisation file"

  explicit TLocale_file(TLocaliser& owner) : owner_(owner) {}

  const QString& file_name() const { return file_name_; }
  // Also sets FQfile_name, in the owner's translation folder.
  void set_file_name(const QString& name);
  QString FQfile_name;
  bool Valid = false;
  QString localised_language_name;
  QString english_language_name;
  QString translator_name;
  QString email;
  QString comment;
  QDateTime translation_date;
  QString translation_date_locale;
  fenwix::platform::LCID LCID = 0;
  int32_t code_page = 0;
  QString flag_file;

  QString Display_string() const;
  QString FQflag_file() const;
  // The flag picture, read once; null when missing or not a .bmp, .jpg, .png or .gif.
  const QImage& Image();

  // Reads the header of the file at fullPath; Valid tells whether it was accepted.
  bool Load(const QString& fullPath);
  // Writes the header and both catalogues with their translations.
  bool Save();
  // Loads both catalogues' translations from the file; false (and Valid cleared)
  // when it cannot be read or its header is not accepted.
  bool Apply();
  // An empty translation for a locale (0: the user's).
  void SetLocaleDefaults(fenwix::platform::LCID lcid);

 private:
  bool ReadHeader(const TUnicodeIniFile& ini);

  TLocaliser& owner_;
  QString file_name_;
  std::optional<QImage> image_;
};

class TLocale_files {
 public:
  explicit TLocale_files(TLocaliser& owner) : owner_(owner) {}

  int Count() const { return static_cast<int>(items_.size()); }
  TLocale_file& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
  TLocale_file& Add(std::unique_ptr<TLocale_file> file);
  void Clear() { items_.clear(); }

  // Chooses the first valid file of that name (case ignored); whether it was chosen.
  bool Select(const QString& fileName);
  // Chooses the first valid file of that locale (0: the user's); whether it was chosen.
  bool Select(fenwix::platform::LCID lcid);

 private:
  TLocaliser& owner_;
  std::vector<std::unique_ptr<TLocale_file>> items_;
};
