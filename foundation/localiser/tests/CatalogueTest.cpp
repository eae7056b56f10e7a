/*
 * Tests the catalogues together with the helpers they rest on: literal quoting, format specifier
 * comparison and the ini file. The first tests check each helper and single entries with tables of
 * cases. The fixture then builds two small catalogues and loads ini text into them, to check
 * matching by key, gaps in the section numbers, edition mode and a round trip of the originals.
 * Entries and catalogues here have no owner, so revisions start at 0 and are set by hand.
 */
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include "foundation/locale/FormatSpecifiers.h"
#include "foundation/locale/LiteralQuoting.h"
#include "foundation/locale/UnicodeIniFile.h"
#include "foundation/localiser/StoredStrings.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Control characters stand outside the quotes as # codes, and a literal starts with a quoted part
// even if that is empty. So a carriage return followed by 'x gives an empty pair, #13, then a
// quoted part in which the apostrophe is doubled.
TEST(LiteralQuoting, QuoteTable) {
  const struct {
    QString text, quoted;
  } cases[] = {
      {U("It's"), U("'It''s'")}, {U("\r"), U("''#13'")},     {U("a\r\n"), U("'a'#13#10'")},
      {U(""), U("''")},          {U("a\tb"), U("'a'#9'b'")}, {U("\r'x"), U("''#13'''x'")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuoteLiteral(c.text), c.quoted) << c.text.toStdString();
    EXPECT_EQ(UnquoteLiteral(c.quoted), c.text) << c.quoted.toStdString();
  }
}

// Reading is more lenient than writing: bare text, hexadecimal codes, parts joined by + and a
// missing end quote are accepted, and a # without digits gives the null character.
TEST(LiteralQuoting, UnquoteTable) {
  const struct {
    QString literal, text;
  } cases[] = {
      {U("plain"), U("plain")},
      {U("'a'#65"), U("aA")},
      {U("''"), U("")},
      {U("#$263A"), QString(QChar(0x263A))},
      {U("'a' + 'b'"), U("ab")},
      {U("#"), QString(QChar(0))},
      {U("'unterminated"), U("unterminated")},
  };
  for (const auto& c : cases) EXPECT_EQ(UnquoteLiteral(c.literal), c.text) << c.literal.toStdString();
}

// Some of these texts look like literal syntax themselves. A plain #13 must come back as three
// characters, not as a carriage return.
TEST(LiteralQuoting, RoundTripKeepsBlanksAndBreaks) {
  for (const QString& text : {U("  lead"), U("trail  "), U("\r\nboth\r\n"), U("''"), U("#13"), U("x'\x01'y")}) {
    EXPECT_EQ(UnquoteLiteral(QuoteLiteral(text)), text) << text.toStdString();
  }
}

// Only the conversion letter and its argument index have to agree. Width and precision may differ,
// f equals F, and %% counts as no conversion. In both 100% texts a blank and an s follow the sign,
// so they agree however that is read.
TEST(FormatSpecifiers, ConversionLettersAfterFlagsIndexAndWidth) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"%s and %s", "%s und %s", true},
      {"%s and %s", "%s und", false},
      {"%d%%", "%d %%", true},
      {"%s", "%d", false},
      {"%-10s", "%-10d", false},
      {"%-10s", "%-8s", true},
      {"%0:s %1:d", "%0:s %1:s", false},
      {"%*d", "%*s", false},
      {"%.2f", "%.3F", true},
      {"100% sure", "100% sicher", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SameFormatSpecifiers(U(c.a), U(c.b)), c.same) << c.a << " / " << c.b;
}

// Each row differs from a usable entry in one respect, so the status can be traced to a single
// test. STS_NEED_KEY is missing here because ValidationKey covers it.
TEST(StoredString, StatusTable) {
  const struct {
    bool obsolete;
    int revision, locale_rev;
    const char* original;
    const char* locale;
    TStored_string_status status;
  } cases[] = {
      {true, 5, 5, "%s", "%s", STS_OBSOLETE},     {false, 5, 0, "%s", "%s", STS_NEW_STRING},
      {false, 5, 4, "%s", "%s", STS_NEED_UPDATE}, {false, 5, 6, "%s", "%s", STS_CHECK_UPDATE},
      {false, 5, 5, "%s %s", "%s", STS_INVALID},  {false, 5, 5, "%d%%", "%d %%", STS_UP_TO_DATE},
  };
  for (const auto& c : cases) {
    Tin_code_string entry;
    entry.set_original(U(c.original));
    entry.locale = U(c.locale);
    entry.obsolete = c.obsolete;
    entry.revision = c.revision;
    entry.locale_rev = c.locale_rev;
    EXPECT_EQ(entry.status(), c.status) << c.original << " " << c.locale_rev;
    // This call must come before the next check, because it sets the flag that OkToApply returns.
    EXPECT_EQ(entry.update_locale(false), c.status == STS_UP_TO_DATE);
    EXPECT_EQ(entry.OkToApply(), c.status == STS_UP_TO_DATE);
  }
}

TEST(StoredString, ValidationKey) {
  Tin_code_string entry;
  entry.set_original(U("Hello"));
  entry.locale = U("Hallo");
  // Equal revisions are needed for status to get as far as the key test.
  entry.revision = entry.locale_rev = 3;
  entry.ValidationRequired = true;
  EXPECT_EQ(entry.status(), STS_NEED_KEY);
  entry.key = entry.BuildKey();
  EXPECT_EQ(entry.key.size(), 8);
  EXPECT_EQ(entry.status(), STS_UP_TO_DATE);
  // The key covers the translated text, so one added character makes the stored key stale.
  entry.locale = U("Hallo!");
  EXPECT_FALSE(entry.KeyValid());
}

// The last two rows do not rebuild to their input. A path without a dot is all name, and the dot
// before the empty property is still written; lb.7 has a name and an index but no property, hence
// the two dots.
TEST(StoredString, ComponentKeyBuildAndParse) {
  const struct {
    const char* key;
    const char* name;
    const char* prop;
    int index;
    const char* rebuilt;
  } cases[] = {
      {"frm.lb.Items.3", "frm.lb", "Items", 3, "frm.lb.Items.3"},
      {"frm.lb.Caption", "frm.lb", "Caption", -1, "frm.lb.Caption"},
      {"frmOnly", "frmOnly", "", -1, "frmOnly."},
      {"lb.7", "lb", "", 7, "lb..7"},
  };
  for (const auto& c : cases) {
    Tin_comp_string entry;
    entry.SetStringForSorting(U(c.key));
    EXPECT_EQ(entry.name(), U(c.name)) << c.key;
    EXPECT_EQ(entry.prop_name(), U(c.prop)) << c.key;
    EXPECT_EQ(entry.prop_index(), c.index) << c.key;
    EXPECT_EQ(entry.StringForSorting(), U(c.rebuilt)) << c.key;
  }
  // A property alone makes no key, since the path starts with the name.
  Tin_comp_string nameless;
  nameless.set_prop_name(U("Caption"));
  EXPECT_EQ(nameless.StringForSorting(), QString());
}

TEST(StoredStringHash, BucketAndMostRecentDuplicate) {
  // ((0 rol 2) ^ 'A') = 65; ((65 rol 2) ^ 'B') = 260 ^ 66 = 326.
  EXPECT_EQ(TStored_StringHash::BucketOf(U("AB")), 326);
  EXPECT_EQ(TStored_StringHash::BucketOf(U("")), 0);

  Tin_code_strings strings;
  // direct_add does not look for an existing entry, so both stay in the catalogue. The references
  // survive the second add because the vector holds pointers, not the entries themselves.
  Tin_code_string& first = strings.direct_add(U("dup"));
  Tin_code_string& second = strings.direct_add(U("dup"));
  EXPECT_EQ(strings.Find(U("dup")), &second);
  // Renaming the older one must not take the newer one's place in the lookup.
  first.set_original(U("renamed"));
  EXPECT_EQ(strings.Find(U("dup")), &second);
  EXPECT_EQ(strings.Find(U("renamed")), &first);
  // Index 1 is the second entry. The first has moved to its new key, so nothing is left under the
  // old one.
  strings.Delete(1);
  EXPECT_EQ(strings.Find(U("dup")), nullptr);
  EXPECT_EQ(strings.Find(U("renamed")), &first);
  int index = -1;
  EXPECT_TRUE(strings.Find(U("renamed"), index));
  EXPECT_EQ(index, 0);
}

// Blanks around names and values are dropped but those inside a value stay, and a line that starts
// with a semicolon leaves no key behind.
TEST(UnicodeIniFile, ReadsTrimmedCaseInsensitiveWithComments) {
  TUnicodeIniFile ini;
  ini.LoadFromText(
      U("; header comment\r\n [Locale] \r\n  Ident = Qel Unicode localisation file  \r\n"
        ";key=ignored\r\n\r\nVersion=1\r\nvalue=a  b\n[other]\rx=1\r\n"));
  EXPECT_EQ(ini.ReadString(U("locale"), U("IDENT")), U("Qel Unicode localisation file"));
  EXPECT_EQ(ini.ReadInteger(U("LOCALE"), U("version"), 0), 1);
  EXPECT_EQ(ini.ReadString(U("Locale"), U("value")), U("a  b"));
  EXPECT_FALSE(ini.ValueExists(U("Locale"), U(";key")));
  EXPECT_FALSE(ini.ValueExists(U("Locale"), U("key")));
  EXPECT_EQ(ini.ReadInteger(U("Other"), U("missing"), 7), 7);
}

TEST(UnicodeIniFile, SavesUtf16WithByteOrderMarkAndCrLf) {
  TUnicodeIniFile ini;
  ini.WriteString(U("Sec"), U("k"), U("\u00e9t\u00e9 \u263A"));
  ini.WriteInteger(U("Sec"), U("n"), -5);
  // The environment variable must be set and name an existing, writable directory, or the test
  // cannot run.
  const QString path = QString::fromStdString(std::string(std::getenv("FENWIX_HOME")) + "/round.ini");
  ASSERT_TRUE(ini.SaveToFile(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GE(bytes.size(), 4);
  // FF FE is the byte order mark of little-endian UTF-16. The text after it is decoded from offset
  // 2, with two bytes to a code unit.
  EXPECT_EQ(static_cast<uchar>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<uchar>(bytes[1]), 0xFE);
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  EXPECT_EQ(text, U("[Sec]\r\nk=\u00e9t\u00e9 \u263A\r\nn=-5\r\n\r\n"));
  TUnicodeIniFile back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.ReadString(U("sec"), U("K")), U("\u00e9t\u00e9 \u263A"));
  EXPECT_EQ(back.ReadInteger(U("sec"), U("n"), 0), -5);
}

class CatalogueFiles : public ::testing::Test {
 protected:
  Tin_code_strings inCode;
  Tin_comps_strings inComps;
  void SetUp() override {
    Tin_code_string& a = inCode.direct_add(U("Hello %s"));
    a.revision = 2;
    a.tag = U("log");
    a.comment = U("greeting\r\nline two");
    inCode.direct_add(U("Bye")).revision = 1;
    // direct_add sets the path, which is a component entry's key. Its original is a separate text,
    // and setting it does not move the entry in the lookup.
    inComps.direct_add(U("frm.lb.Items.1")).set_original(U("second"));
    inComps.Items(0).revision = 4;
  }
};

// Hello %s is entry 0 but arrives in section 0002, and is still found by its original. Unknown is
// skipped because the load is not for edition, and Strange lacks the suffix, so its text cannot
// replace the one for Bye. The count of a million is harmless, as only sections that exist are
// visited.
TEST_F(CatalogueFiles, TranslationFoundByOriginalWhateverTheSectionIndex) {
  TUnicodeIniFile ini;
  ini.LoadFromText(
      U("[Global]\r\nTin_code_string_count=3\r\nTin_comp_string_count=1000000\r\n"
        "[0000_INCODE]\r\noriginal='Bye'\r\nrevision=1\r\nlocale='Tsch\u00fcss'\r\nlocale_rev=1\r\n"
        "[0001_INCODE]\r\noriginal='Unknown'\r\nlocale='X'\r\nlocale_rev=1\r\n"
        "[0002_INCODE]\r\noriginal='Hello %s'\r\nlocale='Hallo %s'\r\nlocale_rev=2\r\n"
        "[0000_INCOMP]\r\ncontrol=frm.lb.Items.1\r\nlocale='zweite'\r\nlocale_rev=4\r\n"
        "[Strange]\r\noriginal='Bye'\r\nlocale='no'\r\n"));
  inCode.Load(ini, false);
  inComps.Load(ini, false);
  EXPECT_EQ(inCode.Count(), 2);
  EXPECT_EQ(inCode.Find(U("Bye"))->locale, U("Tsch\u00fcss"));
  EXPECT_EQ(inCode.Find(U("Hello %s"))->locale, U("Hallo %s"));
  EXPECT_EQ(inComps.Items(0).locale, U("zweite"));
  // Both count: locale_rev equals the revision set in SetUp, 1 for Bye and 2 for Hello %s, and the
  // specifiers agree.
  EXPECT_EQ(inCode.update_locale(false), 2);
  EXPECT_EQ(inCode.nb_valid_locales(), 2);

  // Loading another file clears what the first one gave.
  TUnicodeIniFile empty;
  inCode.Load(empty, false);
  EXPECT_TRUE(inCode.Find(U("Bye"))->locale.isEmpty());
  EXPECT_EQ(inCode.Find(U("Bye"))->locale_rev, 0);
}

// In number order the sections are 2, 7 and 9, and a count of 2 stops before 9, whose text would
// otherwise replace the translation of Bye. The lower-case suffix of section 0007 is accepted as
// well.
TEST_F(CatalogueFiles, ASkippedSectionNumberLosesNoLaterEntry) {
  TUnicodeIniFile ini;
  ini.LoadFromText(
      U("[Global]\r\nTin_code_string_count=2\r\nTin_comp_string_count=1\r\n"
        "[0002_INCODE]\r\noriginal='Hello %s'\r\nlocale='Hallo %s'\r\nlocale_rev=2\r\n"
        "[0007_incode]\r\noriginal='Bye'\r\nlocale='Tsch\u00fcss'\r\nlocale_rev=1\r\n"
        "[0009_INCODE]\r\noriginal='Bye'\r\nlocale='beyond the count'\r\nlocale_rev=1\r\n"
        "[0003_INCOMP]\r\ncontrol=frm.lb.Items.1\r\nlocale='zweite'\r\nlocale_rev=4\r\n"));
  inCode.Load(ini, false);
  inComps.Load(ini, false);
  EXPECT_EQ(inCode.Find(U("Hello %s"))->locale, U("Hallo %s"));
  EXPECT_EQ(inCode.Find(U("Bye"))->locale, U("Tsch\u00fcss"));
  EXPECT_EQ(inComps.Items(0).locale, U("zweite"));

  // An originals file with gaps keeps every entry too, in number order.
  TUnicodeIniFile originals;
  // 000A is 10, so it sorts after 0001 although it comes first in the text.
  originals.LoadFromText(
      U("[Global]\r\nTin_code_string_count=2\r\n"
        "[000A_INCODE]\r\noriginal='Second'\r\nrevision=1\r\n"
        "[0001_INCODE]\r\noriginal='First'\r\nrevision=1\r\n"));
  Tin_code_strings reread;
  reread.Load_original(originals);
  ASSERT_EQ(reread.Count(), 2);
  EXPECT_EQ(reread.Items(0).original(), U("First"));
  EXPECT_EQ(reread.Items(1).original(), U("Second"));
}

TEST_F(CatalogueFiles, ForEditionAddsUnknownSectionsAsObsolete) {
  TUnicodeIniFile ini;
  ini.LoadFromText(
      U("[Global]\r\nTin_code_string_count=1\r\nTin_comp_string_count=1\r\n"
        "[0000_INCODE]\r\noriginal='Gone'\r\nrevision=1\r\nlocale='Weg'\r\nlocale_rev=1\r\n"
        "[0000_INCOMP]\r\ncontrol=frm.old.Caption\r\noriginal='Bye'\r\nlocale='Tsch\u00fcss'\r\nlocale_rev=1\r\n"));
  inCode.Load(ini, true);
  // The path frm.old.Caption is unknown, but its original Bye exists in inCode, so the translation
  // lands there and no component entry is added. inCode has to be loaded before this, as its Load
  // would clear that translation.
  inComps.Load(ini, true, &inCode);
  ASSERT_NE(inCode.Find(U("Gone")), nullptr);
  EXPECT_TRUE(inCode.Find(U("Gone"))->obsolete);
  EXPECT_EQ(inCode.Find(U("Bye"))->locale, U("Tsch\u00fcss"));
  EXPECT_EQ(inCode.remove_obsolete(), 1);
}

TEST_F(CatalogueFiles, OriginalsRoundTrip) {
  TUnicodeIniFile ini;
  inCode.Save_original(ini);
  inComps.Save_original(ini);
  TUnicodeIniFile reread;
  // Going through text tests writing and parsing too: the line break in the comment survives
  // because quoting turns it into # codes on one line.
  reread.LoadFromText(ini.ToText());
  Tin_code_strings code2;
  Tin_comps_strings comps2;
  code2.Load_original(reread);
  comps2.Load_original(reread);
  ASSERT_EQ(code2.Count(), 2);
  EXPECT_EQ(code2.Items(0).original(), U("Hello %s"));
  EXPECT_EQ(code2.Items(0).tag, U("log"));
  EXPECT_EQ(code2.Items(0).comment, U("greeting\r\nline two"));
  EXPECT_EQ(code2.Items(0).revision, 2);
  ASSERT_EQ(comps2.Count(), 1);
  EXPECT_EQ(comps2.Items(0).StringForSorting(), U("frm.lb.Items.1"));
  EXPECT_EQ(comps2.Items(0).original(), U("second"));
  EXPECT_EQ(comps2.Items(0).revision, 4);
  // An originals file states the flag even when it is false.
  EXPECT_EQ(reread.ReadString(U("0000_INCODE"), U("protected")), U("0"));
}

}  // namespace
