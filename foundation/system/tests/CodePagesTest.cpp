/*
 * Checks that the code page list is sorted and uniformly labelled, and that lookups by number
 * answer matching positions.
 */
#include <gtest/gtest.h>

#include "foundation/system/CodePages.h"

TEST(CodePages, ListFromTheConverter) {
  const auto& list = InstalledCodePages();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().text, QStringLiteral("00000 (No code page)"));
  EXPECT_EQ(list.front().number, 0);
  for (size_t i = 1; i < list.size(); ++i) {
    EXPECT_LT(list[i - 1].text.compare(list[i].text, Qt::CaseInsensitive), 0);  // sorted, no duplicates
    EXPECT_LT(list[i - 1].number, list[i].number);                              // "%.5d" orders by number
    // The number is padded to five digits, as in "01252 ", which makes text order equal number
    // order.
    EXPECT_EQ(list[i].text.left(6), QStringLiteral("%1 ").arg(list[i].number, 5, 10, QLatin1Char('0')));
  }
  // glibc's iconv offers these everywhere.
  for (int cp : {437, 850, 1250, 1252, 28591, 65001}) EXPECT_GE(FindInstalledCodePage(cp), 1) << cp;
  // Position 0 belongs to the entry without a code page, so real pages start at 1 and -1 means not
  // found.
  EXPECT_EQ(FindInstalledCodePage(0), 0);
  EXPECT_EQ(FindInstalledCodePage(12345), -1);
  EXPECT_EQ(list[static_cast<size_t>(FindInstalledCodePage(1252))].text, QStringLiteral("01252 (ANSI - Latin I)"));
}
