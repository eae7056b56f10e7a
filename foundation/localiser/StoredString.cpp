/*
 * Holds the entries of a translation catalogue and decides from revisions, an optional check key
 * and the format specifiers whether a translation may be used. An entry is filled from an
 * originals section first and from a translation section second, because the first one says
 * whether a key is read at all. Setters that can alter the lookup key go through Rekey, which
 * keeps the owner's hash in step. In-code entries remember the verdict, while component entries
 * write the text into a live object.
 */
#include "foundation/localiser/StoredString.h"

#include "foundation/locale/FormatSpecifiers.h"
#include "foundation/locale/LiteralQuoting.h"
#include "foundation/locale/UnicodeIniFile.h"
#include "foundation/localiser/PropText.h"
#include "foundation/localiser/StoredStrings.h"

namespace {

// Part of the seed of CheckValue. Another value would change the result for every text, so keys
// already stored in files would stop matching.
constexpr uint32_t kKeyMask = 0x5EC0D1A7u;

// FNV-1a over the UTF-16LE bytes, seeded with the revision.
uint32_t CheckValue(const QString& text, int32_t rev) {
  // Seeding with the revision ties a key to locale_rev as well: the same text at revision 4 does
  // not match a key made at revision 3.
  uint32_t h = 2166136261u ^ (static_cast<uint32_t>(rev) ^ kKeyMask);
  for (const QChar ch : text) {
    // The low byte goes in first whatever the machine's byte order: U+263A adds 3A, then 26.
    for (const uint32_t byte : {ch.unicode() & 0xFFu, static_cast<uint32_t>(ch.unicode() >> 8)}) {
      h ^= byte;
      h *= 16777619u;
    }
  }
  return h;
}

QString Quoted(const TUnicodeIniFile& ini, const QString& section, const QString& key) {
  return UnquoteLiteral(ini.ReadString(section, key));
}

}  // namespace

TStored_string::TStored_string(TStored_Strings* owner) : owner_(owner) {
  if (owner_ && owner_->Owner()) revision = owner_->Owner()->CatalogueRevision();
}

TStored_string::~TStored_string() = default;

template <class F>
void TStored_string::Rekey(F change) {
  // The old key must be read before the change, since the hash finds the pair by it. A component
  // entry's key is its path, so a new original leaves the lookup alone. An entry that does move
  // becomes the most recent one for its new key.
  const QString before = StringForSorting();
  change();
  const QString after = StringForSorting();
  if (listed_ && before != after) {
    owner_->hash_.Remove(before, this);
    owner_->hash_.Add(after, this);
  }
}

void TStored_string::set_original(const QString& text) {
  Rekey([&] { original_ = text; });
}

// The order of the tests settles overlapping cases. At revision 5, a locale_rev of 0 means new
// rather than outdated, because zero is tested before the comparison; 4 gives STS_NEED_UPDATE and
// 6 gives STS_CHECK_UPDATE. Key and format specifiers count only once both revisions agree.
TStored_string_status TStored_string::status() const {
  if (obsolete) return STS_OBSOLETE;
  if (locale_rev == 0) return STS_NEW_STRING;
  if (locale_rev < revision) return STS_NEED_UPDATE;
  if (locale_rev > revision) return STS_CHECK_UPDATE;
  if (ValidationRequired && !KeyValid()) return STS_NEED_KEY;
  if (SameFormatSpecifiers(locale, original_)) return STS_UP_TO_DATE;
  return STS_INVALID;
}

bool TStored_string::update_locale(bool force) { return force || status() == STS_UP_TO_DATE; }

// Equal text leaves the revision alone, so a matching translation stays usable. Changed text takes
// the owner's revision, which makes a translation with a lower locale_rev outdated.
bool TStored_string::update_original(const QString& S) {
  if (S == original_) return false;
  set_original(S);
  if (owner_ && owner_->Owner()) revision = owner_->Owner()->CatalogueRevision();
  return true;
}

QString TStored_string::BuildKey() const {
  return QStringLiteral("%1").arg(CheckValue(locale, locale_rev), 8, 16, QLatin1Char('0')).toUpper();
}

bool TStored_string::KeyValid() const {
  if (!ValidationRequired) return true;
  bool ok = false;
  const uint32_t value = key.toUInt(&ok, 16);
  // Compared as a number, so letter case does not matter; text that is not hexadecimal or exceeds
  // 32 bits clears ok.
  return !key.isEmpty() && ok && value == CheckValue(locale, locale_rev);
}

// The original goes through set_original so that a listed target moves in its own lookup. Owner,
// listing and a component's path stay the target's.
void TStored_string::AssignTo(TStored_string& target) const {
  target.set_original(original_);
  target.locale = locale;
  target.comment = comment;
  target.revision = revision;
  target.locale_rev = locale_rev;
  target.obsolete = obsolete;
  target.key = key;
  target.ValidationRequired = ValidationRequired;
}

void TStored_string::WriteCommonKeys(TUnicodeIniFile& ini, const QString& section, bool withLocale) const {
  if (!comment.isEmpty()) ini.WriteString(section, QStringLiteral("comment"), QuoteLiteral(comment));
  if (obsolete) ini.WriteBool(section, QStringLiteral("obsolete"), true);
  if (withLocale) {
    ini.WriteString(section, QStringLiteral("locale"), QuoteLiteral(locale));
    ini.WriteInteger(section, QStringLiteral("locale_rev"), locale_rev);
    if (ValidationRequired) ini.WriteString(section, QStringLiteral("key"), key);
  }
}

void TStored_string::Save(TUnicodeIniFile& ini, const QString& section, bool withLocale) const {
  ini.WriteString(section, QStringLiteral("original"), QuoteLiteral(original_));
  ini.WriteInteger(section, QStringLiteral("revision"), revision);
  WriteCommonKeys(ini, section, withLocale);
}

void TStored_string::SaveOriginal(TUnicodeIniFile& ini, const QString& section) const {
  ini.WriteString(section, QStringLiteral("original"), QuoteLiteral(original_));
  ini.WriteString(section, QStringLiteral("comment"), QuoteLiteral(comment));
  ini.WriteInteger(section, QStringLiteral("revision"), revision);
  ini.WriteBool(section, QStringLiteral("obsolete"), obsolete);
  ini.WriteBool(section, QStringLiteral("protected"), ValidationRequired);
}

bool TStored_string::LoadOriginal(const TUnicodeIniFile& ini, const QString& section) {
  const QString text = Quoted(ini, section, QStringLiteral("original"));
  if (text.isEmpty()) return false;
  set_original(text);
  comment = Quoted(ini, section, QStringLiteral("comment"));
  revision = ini.ReadInteger(section, QStringLiteral("revision"), 0);
  obsolete = ini.ReadBool(section, QStringLiteral("obsolete"), false);
  ValidationRequired = ini.ReadBool(section, QStringLiteral("protected"), false);
  return true;
}

void TStored_string::LoadLocale(const TUnicodeIniFile& ini, const QString& section) {
  locale = Quoted(ini, section, QStringLiteral("locale"));
  locale_rev = ini.ReadInteger(section, QStringLiteral("locale_rev"), 0);
  // ValidationRequired comes from the originals, so it must be set before this runs; otherwise the
  // file's key is not read.
  if (ValidationRequired) key = ini.ReadString(section, QStringLiteral("key"));
}

// In-code entries.

bool Tin_code_string::update_locale(bool force) {
  // Kept so that OkToApply can be asked later; a forced update sets it whatever the status.
  okToApply_ = TStored_string::update_locale(force);
  return okToApply_;
}

void Tin_code_string::AssignTo(TStored_string& target) const {
  TStored_string::AssignTo(target);
  if (auto* inCode = dynamic_cast<Tin_code_string*>(&target)) inCode->tag = tag;
}

// Repeats the base's first two writes instead of calling it, so that the tag comes before the
// common keys.
void Tin_code_string::Save(TUnicodeIniFile& ini, const QString& section, bool withLocale) const {
  ini.WriteString(section, QStringLiteral("original"), QuoteLiteral(original()));
  ini.WriteInteger(section, QStringLiteral("revision"), revision);
  if (!tag.isEmpty()) ini.WriteString(section, QStringLiteral("tag"), QuoteLiteral(tag));
  WriteCommonKeys(ini, section, withLocale);
}

void Tin_code_string::SaveOriginal(TUnicodeIniFile& ini, const QString& section) const {
  ini.WriteString(section, QStringLiteral("original"), QuoteLiteral(original()));
  ini.WriteString(section, QStringLiteral("tag"), QuoteLiteral(tag));
  ini.WriteString(section, QStringLiteral("comment"), QuoteLiteral(comment));
  ini.WriteInteger(section, QStringLiteral("revision"), revision);
  ini.WriteBool(section, QStringLiteral("obsolete"), obsolete);
  ini.WriteBool(section, QStringLiteral("protected"), ValidationRequired);
}

bool Tin_code_string::LoadOriginal(const TUnicodeIniFile& ini, const QString& section) {
  if (!TStored_string::LoadOriginal(ini, section)) return false;
  tag = Quoted(ini, section, QStringLiteral("tag"));
  return true;
}

// Component entries.

void Tin_comp_string::set_name(const QString& value) {
  Rekey([&] { name_ = value; });
}

void Tin_comp_string::set_prop_name(const QString& value) {
  Rekey([&] { prop_name_ = value; });
}

void Tin_comp_string::set_prop_index(int32_t value) {
  Rekey([&] { prop_index_ = value; });
}

QString Tin_comp_string::StringForSorting() const {
  if (name_.isEmpty()) return {};
  QString text = name_ + QLatin1Char('.') + prop_name_;
  if (prop_index_ >= 0) text += QLatin1Char('.') + QString::number(prop_index_);
  return text;
}

// Takes the path apart from the right, because the name itself may hold dots: frm.lb.Items.3 gives
// index 3, then property Items, then name frm.lb. One Rekey spans all the fields, so the lookup
// never sees a half-built path.
void Tin_comp_string::SetStringForSorting(const QString& text) {
  Rekey([&] {
    prop_index_ = -1;
    prop_name_.clear();
    qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
      name_ = text;
      return;
    }
    QString rest = text.left(dot);
    const QString last = text.mid(dot + 1);
    bool isIndex = !last.isEmpty();
    // toInt alone would also accept a sign, so the digits are checked first and a part such as +3
    // stays a property name.
    for (const QChar ch : last) isIndex = isIndex && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    bool ok = false;
    const int index = isIndex ? last.toInt(&ok) : -1;
    // ok is also false when the number does not fit an int: in lb.99999999999 the last part
    // becomes the property name.
    if (!ok) {
      prop_name_ = last;
      name_ = rest;
      return;
    }
    prop_index_ = index;
    dot = rest.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
      name_ = rest;
    } else {
      name_ = rest.left(dot);
      prop_name_ = rest.mid(dot + 1);
    }
  });
}

bool Tin_comp_string::update_locale(bool force) {
  if (!source) return false;
  if (TStored_string::update_locale(force)) return ApplyText(*this, locale);
  // Writes the original back so that no earlier translation stays on the component; answering
  // false keeps the entry out of the count.
  ApplyText(*this, original());
  return false;
}

bool Tin_comp_string::restore_original() { return source && ApplyText(*this, original()); }

void Tin_comp_string::Save(TUnicodeIniFile& ini, const QString& section, bool withLocale) const {
  ini.WriteString(section, QStringLiteral("control"), StringForSorting());
  TStored_string::Save(ini, section, withLocale);
}

void Tin_comp_string::SaveOriginal(TUnicodeIniFile& ini, const QString& section) const {
  ini.WriteString(section, QStringLiteral("control"), StringForSorting());
  TStored_string::SaveOriginal(ini, section);
}

bool Tin_comp_string::LoadOriginal(const TUnicodeIniFile& ini, const QString& section) {
  const QString control = ini.ReadString(section, QStringLiteral("control"));
  if (control.isEmpty()) return false;
  SetStringForSorting(control);
  // A component's original may be empty; only the path is required.
  set_original(Quoted(ini, section, QStringLiteral("original")));
  comment = Quoted(ini, section, QStringLiteral("comment"));
  revision = ini.ReadInteger(section, QStringLiteral("revision"), 0);
  obsolete = ini.ReadBool(section, QStringLiteral("obsolete"), false);
  ValidationRequired = ini.ReadBool(section, QStringLiteral("protected"), false);
  return true;
}
