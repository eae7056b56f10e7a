#include "foundation/locale/LocaleIds.h"

namespace fenwix::platform {

namespace {

struct LocaleId {
  LCID lcid;
  QLocale::Language language;
  QLocale::Script script;  // AnyScript: whatever script the locale has
  QLocale::Territory territory;
  uint16_t ansiCodePage;  // 0: Unicode only
};

// Searched in order: where a locale has several identifiers the first wins
// (Spanish (Spain) takes the modern-sort 0C0A, not 040A).
constexpr LocaleId kLocaleIds[] = {
    {0x0436, QLocale::Afrikaans, QLocale::AnyScript, QLocale::SouthAfrica, 1252},
    {0x041C, QLocale::Albanian, QLocale::AnyScript, QLocale::Albania, 1250},
    {0x0401, QLocale::Arabic, QLocale::AnyScript, QLocale::SaudiArabia, 1256},
    {0x0801, QLocale::Arabic, QLocale::AnyScript, QLocale::Iraq, 1256},
    {0x0C01, QLocale::Arabic, QLocale::AnyScript, QLocale::Egypt, 1256},
    {0x1401, QLocale::Arabic, QLocale::AnyScript, QLocale::Algeria, 1256},
    {0x1801, QLocale::Arabic, QLocale::AnyScript, QLocale::Morocco, 1256},
    {0x3801, QLocale::Arabic, QLocale::AnyScript, QLocale::UnitedArabEmirates, 1256},
    {0x042B, QLocale::Armenian, QLocale::AnyScript, QLocale::Armenia, 0},
    {0x044D, QLocale::Assamese, QLocale::AnyScript, QLocale::India, 0},
    {0x042C, QLocale::Azerbaijani, QLocale::LatinScript, QLocale::Azerbaijan, 1254},
    {0x082C, QLocale::Azerbaijani, QLocale::CyrillicScript, QLocale::Azerbaijan, 1251},
    {0x042D, QLocale::Basque, QLocale::AnyScript, QLocale::Spain, 1252},
    {0x0423, QLocale::Belarusian, QLocale::AnyScript, QLocale::Belarus, 1251},
    {0x0445, QLocale::Bengali, QLocale::AnyScript, QLocale::India, 0},
    {0x0845, QLocale::Bengali, QLocale::AnyScript, QLocale::Bangladesh, 0},
    {0x0402, QLocale::Bulgarian, QLocale::AnyScript, QLocale::Bulgaria, 1251},
    {0x0403, QLocale::Catalan, QLocale::AnyScript, QLocale::Spain, 1252},
    {0x0804, QLocale::Chinese, QLocale::AnyScript, QLocale::China, 936},
    {0x0404, QLocale::Chinese, QLocale::AnyScript, QLocale::Taiwan, 950},
    {0x0C04, QLocale::Chinese, QLocale::AnyScript, QLocale::HongKong, 950},
    {0x1004, QLocale::Chinese, QLocale::AnyScript, QLocale::Singapore, 936},
    {0x1404, QLocale::Chinese, QLocale::AnyScript, QLocale::Macau, 950},
    {0x041A, QLocale::Croatian, QLocale::AnyScript, QLocale::Croatia, 1250},
    {0x0405, QLocale::Czech, QLocale::AnyScript, QLocale::CzechRepublic, 1250},
    {0x0406, QLocale::Danish, QLocale::AnyScript, QLocale::Denmark, 1252},
    {0x0413, QLocale::Dutch, QLocale::AnyScript, QLocale::Netherlands, 1252},
    {0x0813, QLocale::Dutch, QLocale::AnyScript, QLocale::Belgium, 1252},
    {0x0409, QLocale::English, QLocale::AnyScript, QLocale::UnitedStates, 1252},
    {0x0809, QLocale::English, QLocale::AnyScript, QLocale::UnitedKingdom, 1252},
    {0x0C09, QLocale::English, QLocale::AnyScript, QLocale::Australia, 1252},
    {0x1009, QLocale::English, QLocale::AnyScript, QLocale::Canada, 1252},
    {0x1409, QLocale::English, QLocale::AnyScript, QLocale::NewZealand, 1252},
    {0x1809, QLocale::English, QLocale::AnyScript, QLocale::Ireland, 1252},
    {0x1C09, QLocale::English, QLocale::AnyScript, QLocale::SouthAfrica, 1252},
    {0x4009, QLocale::English, QLocale::AnyScript, QLocale::India, 1252},
    {0x4809, QLocale::English, QLocale::AnyScript, QLocale::Singapore, 1252},
    {0x0425, QLocale::Estonian, QLocale::AnyScript, QLocale::Estonia, 1257},
    {0x0438, QLocale::Faroese, QLocale::AnyScript, QLocale::FaroeIslands, 1252},
    {0x0429, QLocale::Persian, QLocale::AnyScript, QLocale::Iran, 1256},
    {0x040B, QLocale::Finnish, QLocale::AnyScript, QLocale::Finland, 1252},
    {0x040C, QLocale::French, QLocale::AnyScript, QLocale::France, 1252},
    {0x080C, QLocale::French, QLocale::AnyScript, QLocale::Belgium, 1252},
    {0x0C0C, QLocale::French, QLocale::AnyScript, QLocale::Canada, 1252},
    {0x100C, QLocale::French, QLocale::AnyScript, QLocale::Switzerland, 1252},
    {0x140C, QLocale::French, QLocale::AnyScript, QLocale::Luxembourg, 1252},
    {0x0462, QLocale::WesternFrisian, QLocale::AnyScript, QLocale::Netherlands, 1252},
    {0x043C, QLocale::Gaelic, QLocale::AnyScript, QLocale::UnitedKingdom, 1252},
    {0x083C, QLocale::Irish, QLocale::AnyScript, QLocale::Ireland, 1252},
    {0x0456, QLocale::Galician, QLocale::AnyScript, QLocale::Spain, 1252},
    {0x0437, QLocale::Georgian, QLocale::AnyScript, QLocale::Georgia, 0},
    {0x0407, QLocale::German, QLocale::AnyScript, QLocale::Germany, 1252},
    {0x0807, QLocale::German, QLocale::AnyScript, QLocale::Switzerland, 1252},
    {0x0C07, QLocale::German, QLocale::AnyScript, QLocale::Austria, 1252},
    {0x1007, QLocale::German, QLocale::AnyScript, QLocale::Luxembourg, 1252},
    {0x1407, QLocale::German, QLocale::AnyScript, QLocale::Liechtenstein, 1252},
    {0x0408, QLocale::Greek, QLocale::AnyScript, QLocale::Greece, 1253},
    {0x0447, QLocale::Gujarati, QLocale::AnyScript, QLocale::India, 0},
    {0x040D, QLocale::Hebrew, QLocale::AnyScript, QLocale::Israel, 1255},
    {0x0439, QLocale::Hindi, QLocale::AnyScript, QLocale::India, 0},
    {0x040E, QLocale::Hungarian, QLocale::AnyScript, QLocale::Hungary, 1250},
    {0x040F, QLocale::Icelandic, QLocale::AnyScript, QLocale::Iceland, 1252},
    {0x0421, QLocale::Indonesian, QLocale::AnyScript, QLocale::Indonesia, 1252},
    {0x0410, QLocale::Italian, QLocale::AnyScript, QLocale::Italy, 1252},
    {0x0810, QLocale::Italian, QLocale::AnyScript, QLocale::Switzerland, 1252},
    {0x0411, QLocale::Japanese, QLocale::AnyScript, QLocale::Japan, 932},
    {0x044B, QLocale::Kannada, QLocale::AnyScript, QLocale::India, 0},
    {0x043F, QLocale::Kazakh, QLocale::AnyScript, QLocale::Kazakhstan, 1251},
    {0x0412, QLocale::Korean, QLocale::AnyScript, QLocale::SouthKorea, 949},
    {0x0426, QLocale::Latvian, QLocale::AnyScript, QLocale::Latvia, 1257},
    {0x0427, QLocale::Lithuanian, QLocale::AnyScript, QLocale::Lithuania, 1257},
    {0x042F, QLocale::Macedonian, QLocale::AnyScript, QLocale::Macedonia, 1251},
    {0x043E, QLocale::Malay, QLocale::AnyScript, QLocale::Malaysia, 1252},
    {0x083E, QLocale::Malay, QLocale::AnyScript, QLocale::Brunei, 1252},
    {0x044C, QLocale::Malayalam, QLocale::AnyScript, QLocale::India, 0},
    {0x043A, QLocale::Maltese, QLocale::AnyScript, QLocale::Malta, 0},
    {0x044E, QLocale::Marathi, QLocale::AnyScript, QLocale::India, 0},
    {0x0450, QLocale::Mongolian, QLocale::AnyScript, QLocale::Mongolia, 1251},
    {0x0461, QLocale::Nepali, QLocale::AnyScript, QLocale::Nepal, 0},
    {0x0861, QLocale::Nepali, QLocale::AnyScript, QLocale::India, 0},
    {0x0414, QLocale::NorwegianBokmal, QLocale::AnyScript, QLocale::Norway, 1252},
    {0x0814, QLocale::NorwegianNynorsk, QLocale::AnyScript, QLocale::Norway, 1252},
    {0x0448, QLocale::Oriya, QLocale::AnyScript, QLocale::India, 0},
    {0x0415, QLocale::Polish, QLocale::AnyScript, QLocale::Poland, 1250},
    {0x0416, QLocale::Portuguese, QLocale::AnyScript, QLocale::Brazil, 1252},
    {0x0816, QLocale::Portuguese, QLocale::AnyScript, QLocale::Portugal, 1252},
    {0x0446, QLocale::Punjabi, QLocale::AnyScript, QLocale::India, 0},
    {0x0418, QLocale::Romanian, QLocale::AnyScript, QLocale::Romania, 1250},
    {0x0818, QLocale::Romanian, QLocale::AnyScript, QLocale::Moldova, 1250},
    {0x0417, QLocale::Romansh, QLocale::AnyScript, QLocale::Switzerland, 1252},
    {0x0419, QLocale::Russian, QLocale::AnyScript, QLocale::Russia, 1251},
    {0x0819, QLocale::Russian, QLocale::AnyScript, QLocale::Moldova, 1251},
    {0x044F, QLocale::Sanskrit, QLocale::AnyScript, QLocale::India, 0},
    {0x241A, QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia, 1250},
    {0x281A, QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia, 1251},
    {0x2C1A, QLocale::Serbian, QLocale::LatinScript, QLocale::Montenegro, 1250},
    {0x301A, QLocale::Serbian, QLocale::CyrillicScript, QLocale::Montenegro, 1251},
    {0x081A, QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia, 1250},
    {0x0C1A, QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia, 1251},
    {0x041B, QLocale::Slovak, QLocale::AnyScript, QLocale::Slovakia, 1250},
    {0x0424, QLocale::Slovenian, QLocale::AnyScript, QLocale::Slovenia, 1250},
    {0x0C0A, QLocale::Spanish, QLocale::AnyScript, QLocale::Spain, 1252},
    {0x040A, QLocale::Spanish, QLocale::AnyScript, QLocale::Spain, 1252},
    {0x080A, QLocale::Spanish, QLocale::AnyScript, QLocale::Mexico, 1252},
    {0x2C0A, QLocale::Spanish, QLocale::AnyScript, QLocale::Argentina, 1252},
    {0x240A, QLocale::Spanish, QLocale::AnyScript, QLocale::Colombia, 1252},
    {0x340A, QLocale::Spanish, QLocale::AnyScript, QLocale::Chile, 1252},
    {0x540A, QLocale::Spanish, QLocale::AnyScript, QLocale::UnitedStates, 1252},
    {0x0441, QLocale::Swahili, QLocale::AnyScript, QLocale::Kenya, 1252},
    {0x041D, QLocale::Swedish, QLocale::AnyScript, QLocale::Sweden, 1252},
    {0x081D, QLocale::Swedish, QLocale::AnyScript, QLocale::Finland, 1252},
    {0x0449, QLocale::Tamil, QLocale::AnyScript, QLocale::India, 0},
    {0x0444, QLocale::Tatar, QLocale::AnyScript, QLocale::Russia, 1251},
    {0x044A, QLocale::Telugu, QLocale::AnyScript, QLocale::India, 0},
    {0x041E, QLocale::Thai, QLocale::AnyScript, QLocale::Thailand, 874},
    {0x0431, QLocale::Tsonga, QLocale::AnyScript, QLocale::SouthAfrica, 1252},
    {0x0432, QLocale::Tswana, QLocale::AnyScript, QLocale::SouthAfrica, 1252},
    {0x041F, QLocale::Turkish, QLocale::AnyScript, QLocale::Turkey, 1254},
    {0x0422, QLocale::Ukrainian, QLocale::AnyScript, QLocale::Ukraine, 1251},
    {0x0420, QLocale::Urdu, QLocale::AnyScript, QLocale::Pakistan, 1256},
    {0x0443, QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan, 1254},
    {0x0843, QLocale::Uzbek, QLocale::CyrillicScript, QLocale::Uzbekistan, 1251},
    {0x042A, QLocale::Vietnamese, QLocale::AnyScript, QLocale::Vietnam, 1258},
    {0x0452, QLocale::Welsh, QLocale::AnyScript, QLocale::UnitedKingdom, 1252},
    {0x0434, QLocale::Xhosa, QLocale::AnyScript, QLocale::SouthAfrica, 1252},
    {0x043D, QLocale::Yiddish, QLocale::AnyScript, QLocale::World, 1255},
};

const LocaleId* FindByLcid(LCID lcid) {
  for (const LocaleId& id : kLocaleIds) {
    if (id.lcid == lcid) return &id;
  }
  return nullptr;
}

const LocaleId* FindByLocale(const QLocale& locale) {
  for (const LocaleId& id : kLocaleIds) {
    if (id.language == locale.language() && id.territory == locale.territory() &&
        (id.script == QLocale::AnyScript || id.script == locale.script())) {
      return &id;
    }
  }
  return nullptr;
}

LCID Resolve(LCID lcid) {
  return (lcid == LOCALE_NEUTRAL || lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT) ? GetUserDefaultLCID()
                                                                                                  : lcid;
}

}  // namespace

LCID GetUserDefaultLCID() { return LcidOfLocale(QLocale::system()); }

LCID LcidOfLocale(const QLocale& locale) {
  if (locale.language() == QLocale::C) return 0x0409;
  const LocaleId* id = FindByLocale(locale);
  return id ? id->lcid : LOCALE_CUSTOM_UNSPECIFIED;
}

std::optional<QLocale> LocaleOfLcid(LCID lcid) {
  const LocaleId* id = FindByLcid(Resolve(lcid));
  if (!id) return std::nullopt;
  return QLocale(id->language, id->script, id->territory);
}

std::optional<QString> GetLocaleInfo(LCID lcid, LCTYPE item) {
  const LocaleId* id = FindByLcid(Resolve(lcid));
  if (!id) return std::nullopt;
  const QLocale locale(id->language, id->script, id->territory);
  switch (item) {
    case LOCALE_ILANGUAGE: return QStringLiteral("%1").arg(id->lcid, 4, 16, QLatin1Char('0'));
    case LOCALE_SNATIVELANGNAME: return locale.nativeLanguageName();
    case LOCALE_SNATIVECTRYNAME: return locale.nativeTerritoryName();
    case LOCALE_SISO639LANGNAME: return locale.name().section(QLatin1Char('_'), 0, 0);
    case LOCALE_SISO3166CTRYNAME: return QLocale::territoryToCode(id->territory);
    case LOCALE_SENGLANGUAGE: return QLocale::languageToString(id->language);
    case LOCALE_SENGCOUNTRY: return QLocale::territoryToString(id->territory);
    case LOCALE_IDEFAULTANSICODEPAGE: return QString::number(id->ansiCodePage);
    default: return std::nullopt;
  }
}

}  // namespace fenwix::platform
