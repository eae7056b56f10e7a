/*
 * Reads, writes and applies the translation files of a localiser, and finds one in its list by
 * name or locale. Load takes in just the header; the entries reach the owner's catalogues in_code
 * and in_comps when Apply reads the file again. Select hands a match to the owner's set_selected,
 * which in turn calls Apply. Valid links these steps, since Select passes over files whose header
 * was not accepted. A new file goes the other way: SetLocaleDefaults fills the fields and the
 * path, then Save writes them with both catalogues.
 */
#include "foundation/localiser/LocaleFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "foundation/locale/LiteralQuoting.h"
#include "foundation/locale/UnicodeIniFile.h"
#include "foundation/localiser/Localiser.h"

using fenwix::platform::GetLocaleInfo;
using Lcid = fenwix::platform::LCID;

// ReadHeader compares this text exactly, so changing it would make existing files unreadable.
const QString TLocale_file::kIdent = QStringLiteral("Qel Unicode localisation file");

namespace {

const QString kLocale = QStringLiteral("Locale");

// A file-name part from a language or country name.
QString FileNamePart(QString text) {
  // Both slashes are replaced, so a name cannot turn into a subfolder: "A/B" becomes "A_B".
  for (const QChar bad : QStringLiteral("/\\:*?\"<>|")) text.replace(bad, QLatin1Char('_'));
  return text;
}

}  // namespace

QString EnUsDateTimeText(const QDateTime& moment) {
  // The locale is fixed, not the user's, so a file written under one language reads back under
  // another. The pattern must stay equal to the one in EnUsDateTimeFromText.
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(moment, QStringLiteral("M/d/yyyy h:mm:ss AP"));
}

// Text that does not fit the pattern gives an invalid date, which the caller has to test for.
QDateTime EnUsDateTimeFromText(const QString& text) {
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toDateTime(text.trimmed(), QStringLiteral("M/d/yyyy h:mm:ss AP"));
}

QString UserDateTimeText(const QDateTime& moment) { return QLocale().toString(moment, QLocale::LongFormat); }

void TLocale_file::set_file_name(const QString& name) {
  file_name_ = name;
  // The folder is taken at the time of the call; a later change of the owner's folder does not
  // move this path.
  FQfile_name = QDir(owner_.TranslationFolder()).filePath(name);
}

QString TLocale_file::Display_string() const {
  // With translator N and address M this gives "Deutsch (Deutschland) - N (M)"; empty parts vanish
  // with their punctuation.
  QString text = localised_language_name;
  if (!translator_name.isEmpty()) text += QStringLiteral(" - ") + translator_name;
  if (!email.isEmpty()) text += QStringLiteral(" (") + email + QLatin1Char(')');
  return text;
}

QString TLocale_file::FQflag_file() const {
  // Any folder in flag_file is dropped: "img/a.png" is looked for as "a.png" beside the
  // translation file.
  return QFileInfo(FQfile_name).dir().filePath(QFileInfo(flag_file).fileName());
}

const QImage& TLocale_file::Image() {
  if (!image_) {
    // Filled before the checks, so that a missing or unreadable picture is remembered as a null
    // image and not looked for again until Load resets it.
    image_.emplace();
    const QString path = FQflag_file();
    const QString ext = QFileInfo(path).suffix().toLower();
    static const QStringList kExtensions{QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("png"),
                                         QStringLiteral("gif")};
    if (kExtensions.contains(ext) && QFileInfo::exists(path)) image_->load(path);
  }
  return *image_;
}

// Accepts a header with the exact Ident and a version above 0; a missing version reads as 0 and is
// refused. A refused header leaves the fields other than Valid as they were.
bool TLocale_file::ReadHeader(const TUnicodeIniFile& ini) {
  Valid = ini.ReadString(kLocale, QStringLiteral("Ident")) == kIdent &&
          ini.ReadInteger(kLocale, QStringLiteral("version"), 0) > 0;
  if (!Valid) return false;
  // A key missing from the file keeps the field's present value, while a key with an empty value
  // clears it.
  const auto text = [&](const char* key, QString& field) {
    const QString k = QString::fromLatin1(key);
    if (ini.ValueExists(kLocale, k)) field = ini.ReadString(kLocale, k);
  };
  if (ini.ValueExists(kLocale, QStringLiteral("translation_date"))) {
    translation_date = EnUsDateTimeFromText(ini.ReadString(kLocale, QStringLiteral("translation_date")));
    // An unreadable date is replaced by the file's modification time, so FQfile_name must be set
    // before the header is read. A missing key does not come here.
    if (!translation_date.isValid()) translation_date = QFileInfo(FQfile_name).lastModified();
  }
  text("translation_date_locale", translation_date_locale);
  text("email", email);
  text("loc_name", localised_language_name);
  text("eng_name", english_language_name);
  if (ini.ValueExists(kLocale, QStringLiteral("comment")))
    comment = UnquoteLiteral(ini.ReadString(kLocale, QStringLiteral("comment")));
  text("translator_name", translator_name);
  code_page = ini.ReadInteger(kLocale, QStringLiteral("code_page"), code_page);
  bool ok = false;
  // Stored in decimal, so 0x0407 stands in the file as 1031. A missing or malformed value leaves
  // LCID unchanged.
  const Lcid lcid = ini.ReadString(kLocale, QStringLiteral("lang_code")).toUInt(&ok);
  if (ok) LCID = lcid;
  text("flag_file", flag_file);
  return true;
}

bool TLocale_file::Load(const QString& fullPath) {
  // Both names are set directly, because set_file_name would place the file in the owner's
  // translation folder, wherever fullPath points.
  file_name_ = QFileInfo(fullPath).fileName();
  FQfile_name = fullPath;
  image_.reset();
  TUnicodeIniFile ini;
  if (!ini.LoadFromFile(fullPath)) {
    Valid = false;
    return false;
  }
  return ReadHeader(ini);
}

bool TLocale_file::Save() {
  if (!QDir().mkpath(QFileInfo(FQfile_name).absolutePath())) return false;
  // The moment of saving replaces the old date in the object too, so it agrees with the header
  // written below.
  translation_date = QDateTime::currentDateTime();
  translation_date_locale = UserDateTimeText(translation_date);
  TUnicodeIniFile ini;
  ini.WriteString(kLocale, QStringLiteral("Ident"), kIdent);
  ini.WriteInteger(kLocale, QStringLiteral("version"), 1);
  ini.WriteString(kLocale, QStringLiteral("translation_date"), EnUsDateTimeText(translation_date));
  ini.WriteString(kLocale, QStringLiteral("translation_date_locale"), translation_date_locale);
  ini.WriteString(kLocale, QStringLiteral("email"), email);
  ini.WriteString(kLocale, QStringLiteral("loc_name"), localised_language_name);
  ini.WriteString(kLocale, QStringLiteral("eng_name"), english_language_name);
  ini.WriteString(kLocale, QStringLiteral("comment"), QuoteLiteral(comment));
  ini.WriteString(kLocale, QStringLiteral("translator_name"), translator_name);
  ini.WriteInteger(kLocale, QStringLiteral("code_page"), code_page);
  ini.WriteString(kLocale, QStringLiteral("lang_code"), QString::number(LCID));
  ini.WriteString(kLocale, QStringLiteral("flag_file"), flag_file);
  ini.WriteInteger(QStringLiteral("Global"), owner_.in_code.CountKey(), owner_.in_code.Count());
  ini.WriteInteger(QStringLiteral("Global"), owner_.in_comps.CountKey(), owner_.in_comps.Count());
  // Header and catalogues go into one ini object and reach the disk together; when writing fails,
  // SaveToFile keeps the existing file.
  owner_.in_code.Save(ini, true);
  owner_.in_comps.Save(ini, true);
  if (!ini.SaveToFile(FQfile_name)) return false;
  // Set after the write has succeeded, which makes a newly built file acceptable to Select.
  Valid = true;
  return true;
}

bool TLocale_file::Apply() {
  TUnicodeIniFile ini;
  // The header is read again, as the file may have changed since Load. Returning here leaves the
  // catalogues untouched, and set_selected then restores the originals.
  if (!ini.LoadFromFile(FQfile_name) || !ReadHeader(ini)) {
    Valid = false;
    return false;
  }
  owner_.in_code.Load(ini, false);
  owner_.in_comps.Load(ini, false);
  return true;
}

// Prepares the fields for Save, including the path. For German, Germany and the prefix "app_" the
// file becomes "app_German_Germany.ini".
void TLocale_file::SetLocaleDefaults(Lcid lcid) {
  if (lcid == 0) lcid = fenwix::platform::GetUserDefaultLCID();
  const auto info = [lcid](fenwix::platform::LCTYPE item) { return GetLocaleInfo(lcid, item).value_or(QString()); };
  bool ok = false;
  code_page = info(fenwix::platform::LOCALE_IDEFAULTANSICODEPAGE).toInt(&ok);
  // Locales without an ANSI code page report 0 (0x0439 is one); they get 65001 instead.
  if (!ok || code_page == 0) code_page = kSystemAnsiCodePage;
  LCID = lcid;
  translation_date = QDateTime();
  translation_date_locale.clear();
  email = QStringLiteral("translations@qel.example");
  const QString language = info(fenwix::platform::LOCALE_SENGLANGUAGE);
  const QString country = info(fenwix::platform::LOCALE_SENGCOUNTRY);
  english_language_name = language + QStringLiteral(" (") + country + QLatin1Char(')');
  localised_language_name = info(fenwix::platform::LOCALE_SNATIVELANGNAME) + QStringLiteral(" (") +
                            info(fenwix::platform::LOCALE_SNATIVECTRYNAME) + QLatin1Char(')');
  comment = QStringLiteral("EMPTY localisation file generated on ") + UserDateTimeText(QDateTime::currentDateTime());
  translator_name = QStringLiteral("Qel Team");
  flag_file = QStringLiteral("flag_") + country + QStringLiteral(".png");
  // The language is part of the name: two languages of one country must not share a file.
  set_file_name(owner_.file_prefix + FileNamePart(language) + QLatin1Char('_') + FileNamePart(country) +
                QStringLiteral(".ini"));
}

// The list takes ownership. Each file lives on the heap, so its address stays the same as the
// vector grows; the owner's selection and the rows of the choice lists depend on that until Clear.
TLocale_file& TLocale_files::Add(std::unique_ptr<TLocale_file> file) {
  items_.push_back(std::move(file));
  return *items_.back();
}

bool TLocale_files::Select(const QString& fileName) {
  for (const auto& file : items_) {
    if (file->Valid && file->file_name().compare(fileName, Qt::CaseInsensitive) == 0) {
      owner_.set_selected(file.get());
      // set_selected may be refused by a handler, so the result is whether the file is now the
      // selected one. After a refusal no further match is tried.
      return owner_.selected() == file.get();
    }
  }
  return false;
}

bool TLocale_files::Select(Lcid lcid) {
  if (lcid == 0) lcid = fenwix::platform::GetUserDefaultLCID();
  for (const auto& file : items_) {
    // Whole identifiers are compared: a user with 0x0C07 (de_AT) does not get a file for 0x0407.
    if (file->Valid && file->LCID == lcid) {
      owner_.set_selected(file.get());
      return owner_.selected() == file.get();
    }
  }
  return false;
}
