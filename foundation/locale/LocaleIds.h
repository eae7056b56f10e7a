#pragma once
// Windows locale identifiers (LCIDs) on top of QLocale: the user's default locale as
// an LCID and the text items of a locale, the stand-in for GetUserDefaultLCID and
// GetLocaleInfoW. Only the locales of the table in LocaleIds.cpp have an LCID.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace fenwix::platform {

using LCID = uint32_t;
using LCTYPE = uint32_t;

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
// The answer for a user locale that has no identifier of its own.
constexpr LCID LOCALE_CUSTOM_UNSPECIFIED = 0x1000;

// The locale items answered by GetLocaleInfo.
constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;             // the LCID, four hex digits
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x0004;       // "Deutsch"
constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x0008;       // "Deutschland"
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;       // "de"
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;      // "DE"
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;          // "German"
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;           // "Germany"
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;  // "1252"; "0" for Unicode-only locales

// The LCID of the user's locale (QLocale::system()); the C locale counts as
// English (United States).
LCID GetUserDefaultLCID();
// The LCID of a locale, LOCALE_CUSTOM_UNSPECIFIED when the table has none.
LCID LcidOfLocale(const QLocale& locale);
// The locale of an LCID; LOCALE_NEUTRAL, LOCALE_USER_DEFAULT and
// LOCALE_SYSTEM_DEFAULT stand for the user's locale. None for an unknown LCID.
std::optional<QLocale> LocaleOfLcid(LCID lcid);
// One text item of a locale; none for an unknown LCID or item.
std::optional<QString> GetLocaleInfo(LCID lcid, LCTYPE item);

}  // namespace fenwix::platform
