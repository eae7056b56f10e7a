/*
 * Checks the mapping between Qt locales and locale identifiers in both directions, and the default
 * taken from the user's environment. The mapping tests run in this process. The environment test
 * starts a child process for each value of LC_ALL, passes it the expected identifier and language
 * code, and reads the result from its exit code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/locale/LanguageTable.h"
#include "foundation/locale/LocaleIds.h"
#include "tests/support/ChildProcess.h"

using namespace fenwix::platform;

namespace {

TEST(LocaleIds, LcidOfLocale) {
  const std::vector<std::pair<const char*, LCID>> cases = {
      {"en_US", 0x0409}, {"en_GB", 0x0809},      {"fr_FR", 0x040C}, {"fr_CA", 0x0C0C},
      {"de_AT", 0x0C07}, {"es_ES", 0x0C0A},      {"zh_CN", 0x0804}, {"zh_TW", 0x0404},
      {"sr_RS", 0x281A}, {"sr_Latn_RS", 0x241A}, {"C", 0x0409},     {"en_ZW", LOCALE_CUSTOM_UNSPECIFIED},
  };
  // The script counts as well as the country: sr_RS gives 0x281A but sr_Latn_RS gives 0x241A. A
  // locale without an identifier of its own, en_ZW, gives LOCALE_CUSTOM_UNSPECIFIED.
  for (const auto& [name, lcid] : cases) EXPECT_EQ(LcidOfLocale(QLocale(name)), lcid) << name;
}

// Every identifier of the language table must be reachable from a user locale,
// or GetUserDefaultIso639 could never answer that language.
TEST(LocaleIds, LanguageTableIdentifiersRoundTrip) {
  for (const TISO639_Table& row : ISO639_TABLE) {
    if (row.lcid <= 1 || row.lcid == 0x041A) continue;  // none, and the shared hr/sr value
    const auto locale = LocaleOfLcid(static_cast<LCID>(row.lcid));
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(locale.has_value()) << std::hex << row.lcid;
    EXPECT_EQ(LcidOfLocale(*locale), static_cast<LCID>(row.lcid))
        << std::hex << row.lcid << " " << locale->name().toStdString();
  }
  EXPECT_EQ(LcidOfLocale(*LocaleOfLcid(0x041A)), 0x041Au);
  EXPECT_FALSE(LocaleOfLcid(0x7777).has_value());
  EXPECT_FALSE(LocaleOfLcid(1).has_value());
}

// The exit code names the failed check: 1 the identifier, 2 the locale's name, 3 the language row.
// "-" as second argument expects the row with lcid 0.
FENWIX_CHILD_ROLE(user_lcid) {
  const LCID expected = static_cast<LCID>(std::stoul(args.at(0), nullptr, 16));
  if (GetUserDefaultLCID() != expected) return 1;
  if (LocaleOfLcid(LOCALE_USER_DEFAULT)->name() != QLocale::system().name() && expected != LOCALE_CUSTOM_UNSPECIFIED)
    return 2;
  const TISO639_Table& row = GetUserDefaultIso639();
  return std::string(row.Iso639_2, 3) == args.at(1) || (args.at(1) == "-" && row.lcid == 0) ? 0 : 3;
}

// The user's locale comes from the process environment, as QLocale::system() reads it.
TEST(LocaleIds, UserDefaultFromTheEnvironment) {
  const char* oldAll = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer from getenv; afterwards oldAll only tells
  // whether the variable was set.
  const std::string saved = oldAll ? oldAll : "";
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"de_DE.UTF-8", "0407", "deu"},
      {"en_US.UTF-8", "0409", "eng"},
      {"en_GB.UTF-8", "0809", "-"},  // not the one locale stored for English
      {"fr_CA.UTF-8", "0C0C", "-"},
  };
  for (const auto& [env, lcid, code] : cases) {
    setenv("LC_ALL", env, 1);
    EXPECT_EQ(fenwix::test::StartChild("user_lcid", {lcid, code}).Wait(), 0) << env;
  }
  // An unset variable is removed again, as an empty LC_ALL would not be the same state.
  if (oldAll)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

}  // namespace
