/*
 * Pins the language table and its lookups to known answers: first the shape and order of the rows,
 * then searches by code, by name and by locale identifier, and last the texts of a locale. Row 0,
 * "Unspecified", is the reference point, because Iso639ByCode and Iso639ByLcid answer it for input
 * they do not know. The tests tell this by comparing addresses with the table. They only read the
 * table, so they depend on no order among themselves.
 */
#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <string>
#include <vector>

#include "foundation/locale/LanguageTable.h"

using namespace fenwix::platform;

namespace {

// The lengths are given so that no terminator is needed and the zero bytes of row 0 stay in the
// string: "de" and "deu" give "de/deu", and row 0 gives six characters.
std::string Codes(const TISO639_Table& row) {
  return std::string(row.Iso639_1, 2) + "/" + std::string(row.Iso639_2, 3);
}

TEST(LanguageTable, RowsKeepTheirShape) {
  // An ASSERT, because the lines below index the table.
  ASSERT_EQ(ISO639_TABLE.size(), 165u);
  const TISO639_Table& unspecified = ISO639_TABLE[0];
  EXPECT_EQ(unspecified.lcid, 0);
  EXPECT_EQ(unspecified.sort_order, 201);
  // Without the length 6 the literal would end at its first zero byte and the expected text would
  // be empty.
  EXPECT_EQ(Codes(unspecified), std::string("\0\0/\0\0\0", 6));
  EXPECT_EQ(unspecified.latin_name, u"Unspecified");
  EXPECT_EQ(unspecified.Name, u"Unspecified");

  std::map<std::string, int32_t> lcidOfCode;
  int sameNames = 0;
  // Row 0 is left out: its zero bytes and its lcid 0 would fail the checks below. It still serves
  // as the predecessor of row 1, as zero bytes sort before letters.
  for (size_t i = 1; i < ISO639_TABLE.size(); ++i) {
    const TISO639_Table& row = ISO639_TABLE[i];
    EXPECT_EQ(row.flag_index, -1);
    EXPECT_NE(row.lcid, 0) << Codes(row);
    for (char c : Codes(row)) EXPECT_TRUE(c == '/' || (c >= 'a' && c <= 'z')) << Codes(row);
    // Equal neighbours are allowed, since a language may have two rows, such as de/deu and de/ger.
    EXPECT_LE(std::string(ISO639_TABLE[i - 1].Iso639_1, 2), std::string(row.Iso639_1, 2)) << "sorted at " << i;
    const std::string code(row.Iso639_1, 2);
    // emplace keeps the first lcid seen for a code and returns that entry, so a later row with the
    // same code is compared with the first one.
    auto [it, added] = lcidOfCode.emplace(code, row.lcid);
    EXPECT_EQ(it->second, row.lcid) << "one lcid per code: " << code;
    if (row.Name == row.latin_name) ++sameNames;
  }
  EXPECT_EQ(sameNames, 52);
  EXPECT_EQ(lcidOfCode["sr"], 0x041A);
  EXPECT_EQ(lcidOfCode["hr"], 0x041A);
  EXPECT_EQ(lcidOfCode["ji"], 1);
  EXPECT_EQ(lcidOfCode["yi"], 0x043D);
  EXPECT_EQ(lcidOfCode["es"], 0x0C0A);
  EXPECT_EQ(lcidOfCode["ne"], 0x0861);
}

TEST(LanguageTable, SortOrderOfListedLanguages) {
  // The key holds both codes because neither is unique alone: he/heb has order 191 but iw/heb has
  // -1.
  const std::vector<std::pair<std::string, int>> expected = {
      {"en/eng", 200}, {"de/deu", 199}, {"de/ger", 199}, {"fr/fre", 198}, {"es/spa", 197},
      {"ja/jpn", 197}, {"zh/chi", 196}, {"zh/zho", 196}, {"pt/por", 194}, {"it/ita", 193},
      {"ru/rus", 192}, {"he/heb", 191}, {"iw/heb", -1},  {"yi/yid", 190}, {"ji/yid", -1},
      {"el/gre", 189}, {"uk/ukr", 189}, {"ar/ara", 188}, {"nl/nld", -1},
  };
  std::map<std::string, int> actual;
  for (const auto& row : ISO639_TABLE) actual[Codes(row)] = row.sort_order;
  // A pair missing from the table reads as 0 here, which is no expected order, so it fails too.
  for (const auto& [codes, order] : expected) EXPECT_EQ(actual[codes], order) << codes;
}

TEST(LanguageTable, GetIso639_2Code) {
  // A three-letter code answers itself ("ger" stays "ger"), while "de" answers "deu". Unknown
  // codes and those of another length answer an empty text.
  const std::vector<std::pair<QString, QString>> cases = {
      {"de", "deu"}, {"ger", "ger"}, {"fr", "fre"}, {"iw", "heb"}, {"aa", "aar"}, {"bo", "tib"},
      {"cs", "cze"}, {"el", "gre"},  {"hr", "hrv"}, {"nl", "nld"}, {"zh", "chi"}, {"DE", "deu"},
      {"xx", ""},    {"", ""},       {"q", ""},     {"engl", ""},  {"zzz", ""},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(GetIso639_2Code(code), expected) << code.toStdString();
}

TEST(LanguageTable, Iso639ByCode) {
  EXPECT_EQ(Iso639ByCode("EN").latin_name, u"English");
  EXPECT_EQ(Iso639ByCode("en").latin_name, u"English");
  EXPECT_EQ(Iso639ByCode("eNg").latin_name, u"English");
  // Comparing addresses proves that the answer is row 0 itself and not some row with equal
  // content.
  EXPECT_EQ(&Iso639ByCode("engl"), &ISO639_TABLE[0]);
  EXPECT_EQ(&Iso639ByCode("e"), &ISO639_TABLE[0]);
  // The first row holding a shared code wins.
  EXPECT_EQ(Codes(Iso639ByCode("ind")), "id/ind");
  // Rows ascend by two-letter code, so he/heb is met before iw/heb, and ji/yid before yi/yid.
  EXPECT_EQ(Codes(Iso639ByCode("heb")), "he/heb");
  EXPECT_EQ(Codes(Iso639ByCode("jav")), "jv/jav");
  EXPECT_EQ(Codes(Iso639ByCode("scr")), "hr/scr");
  EXPECT_EQ(Codes(Iso639ByCode("yid")), "ji/yid");
  // Only the low 8 bits of a character count: U+0165 is taken as "e".
  EXPECT_EQ(Iso639ByCode(QString(QChar(0x0165)) + "n").latin_name, u"English");
}

TEST(LanguageTable, FindIso639) {
  struct Case {
    QString text;
    const char* codes;  // nullptr: not found
  };
  const std::vector<Case> cases = {
      {"Unspecified", nullptr},  // row 0, checked below
      {"x", nullptr},
      {"", nullptr},
      {"zz", nullptr},
      {"En", "en/eng"},
      {"GER", "de/ger"},
      {"ENGLISH", "en/eng"},
      {"english", "en/eng"},
      {"Deutsch", "de/deu"},
      {"DEUTSCH", "de/deu"},
      {"français", "fr/fre"},
      // A capital inside an English name defeats the folding; only the own name is left.
      {"Rhaeto-Romance", nullptr},
      {"Chinese-Hanyu", nullptr},
      {"rumantsch", "rm/roh"},
      {"Serbo-croatian", "sh/scr"},
      {"汉语/漢語", "zh/chi"},
      {"中文", nullptr},  // two characters are a code, whatever they are
      {"русский", "ru/rus"},
      {"Klingon", nullptr},
      {"Francais", nullptr},
  };
  for (const Case& c : cases) {
    // Its nullptr would be read as "not found", though this name is found and answers row 0.
    if (c.text == "Unspecified") continue;
    // Row 7 is only a marker: a failed search must leave the pointer as it was, and a null start
    // could not tell "untouched" from "cleared".
    const TISO639_Table* row = &ISO639_TABLE[7];
    const bool found = FindIso639(c.text, row);
    if (c.codes) {
      ASSERT_TRUE(found) << c.text.toStdString();
      EXPECT_EQ(Codes(*row), c.codes) << c.text.toStdString();
    } else {
      EXPECT_FALSE(found) << c.text.toStdString();
      EXPECT_EQ(row, &ISO639_TABLE[7]) << "row untouched for " << c.text.toStdString();
    }
  }
  // Here the pointer starts as null, so a search that reports success without setting it fails the
  // second check.
  for (const QString& text : {QString("Unspecified"), QString("UNSPECIFIED"), QString("unSpeCified")}) {
    const TISO639_Table* row = nullptr;
    EXPECT_TRUE(FindIso639(text, row)) << text.toStdString();
    EXPECT_EQ(row, &ISO639_TABLE[0]);
  }
}

TEST(LanguageTable, Iso639ByLcidComparesWholeIdentifiers) {
  EXPECT_EQ(Codes(Iso639ByLcid(0x0407)), "de/deu");
  EXPECT_EQ(Codes(Iso639ByLcid(0x041A)), "hr/hrv");  // Serbian shares it; Croatian comes first
  EXPECT_EQ(Codes(Iso639ByLcid(0x040D)), "he/heb");
  // Comparing only the language part, the low ten bits, would wrongly find English here: 0x0809
  // and 0x0409 both give 9.
  EXPECT_EQ(&Iso639ByLcid(0x0809), &ISO639_TABLE[0]);
  EXPECT_EQ(&Iso639ByLcid(0x0C0C), &ISO639_TABLE[0]);
  // More than one row holds the lcid 1, "ji" among them, so the first in table order answers.
  EXPECT_EQ(Codes(Iso639ByLcid(1)), "aa/aar");
}

TEST(LanguageTable, GetLocaleText) {
  EXPECT_EQ(GetLocaleText(0x0407, LOCALE_SENGLANGUAGE), "German");
  EXPECT_EQ(GetLocaleText(0x0407, LOCALE_SENGCOUNTRY), "Germany");
  EXPECT_EQ(GetLocaleText(0x0407, LOCALE_SNATIVELANGNAME), "Deutsch");
  EXPECT_EQ(GetLocaleText(0x0407, LOCALE_SNATIVECTRYNAME), "Deutschland");
  EXPECT_EQ(GetLocaleText(0x0407, LOCALE_IDEFAULTANSICODEPAGE), "1252");
  EXPECT_EQ(GetLocaleText(0x0407, LOCALE_SISO639LANGNAME), "de");
  EXPECT_EQ(GetLocaleText(0x0407, LOCALE_SISO3166CTRYNAME), "DE");
  EXPECT_EQ(GetLocaleText(0x0407, LOCALE_ILANGUAGE), "0407");
  EXPECT_EQ(GetLocaleText(0x0411, LOCALE_IDEFAULTANSICODEPAGE), "932");
  // A locale without an ANSI code page answers the text "0", not an empty one;
  // TLocale_file::SetLocaleDefaults relies on telling this case apart.
  EXPECT_EQ(GetLocaleText(0x0439, LOCALE_IDEFAULTANSICODEPAGE), "0");
  EXPECT_EQ(GetLocaleText(0x0809, LOCALE_SENGCOUNTRY), "United Kingdom");
  EXPECT_EQ(GetLocaleText(0x7777, LOCALE_SENGLANGUAGE), "");
  EXPECT_EQ(GetLocaleText(0x0407, 0x7777), "");
}

}  // namespace
