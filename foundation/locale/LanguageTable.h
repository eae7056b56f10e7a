#pragma once
// The constant table of 165 languages by ISO 639-1 and 639-2 code, with each
// language's default Windows locale, English name and own name, and its lookups.
// Row 0 ("Unspecified") is the answer of every lookup that finds nothing. Rows are
// handed out as references into the table; callers copy what they keep.

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

#include "foundation/locale/LocaleIds.h"

struct TISO639_Table {
  int32_t lcid;        // 1 where the table gives none; 0 in row 0 only
  int32_t flag_index;  // -1 in every row
  int32_t sort_order;  // weight for lists of languages; -1 in most rows
  char Iso639_1[2];    // lower case, not terminated
  char Iso639_2[3];
  QStringView latin_name;
  QStringView Name;  // the language's own name
};

extern const std::array<TISO639_Table, 165> ISO639_TABLE;

// The row a two- or three-letter code or a language name stands for: codes ignore
// ASCII case; an English name matches with its first letter upper case and the rest
// lower case; failing that, the text is compared with each own name, ignoring case,
// by the collation of the row's language. False (Row untouched) when none matches.
bool FindIso639(const QString& Text, const TISO639_Table*& Row);
// The row of a two- or three-letter code (ASCII case ignored); row 0 when unknown.
const TISO639_Table& Iso639ByCode(const QString& Text);
// The first row whose lcid equals the argument; row 0 when none does.
const TISO639_Table& Iso639ByLcid(fenwix::platform::LCID lcid);
// The row of the user's default locale.
const TISO639_Table& GetUserDefaultIso639();
// The three-letter code of Iso639ByCode(Text); empty for row 0.
QString GetIso639_2Code(const QString& Text);
// One text item of a locale; empty when the locale or the item is unknown.
QString GetLocaleText(fenwix::platform::LCID lcid, fenwix::platform::LCTYPE item);
