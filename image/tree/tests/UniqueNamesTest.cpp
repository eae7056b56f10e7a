#include "image/tree/UniqueNames.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const TNameLimits kFile{true, 8, 12};
const TNameLimits kFolder{false, 8, 8};

// The next free "~n" is remembered per name, and names already taken by other claims
// (even as "~n" forms themselves) are still skipped.
TEST(UniqueNamesClaim, TakenFormsAreSkippedAndCountsGoOn) {
  TUniqueNames<QString> names;
  EXPECT_EQ(names.Claim("A~2.TXT", kFile), "A~2.TXT");
  EXPECT_EQ(names.Claim("A.TXT", kFile), "A.TXT");
  EXPECT_EQ(names.Claim("A.TXT", kFile), "A~1.TXT");
  EXPECT_EQ(names.Claim("A.TXT", kFile), "A~3.TXT");
  EXPECT_EQ(names.Claim("A~4.TXT", kFile), "A~4.TXT");
  EXPECT_EQ(names.Claim("A.TXT", kFile), "A~5.TXT");
  // A folder of the same name keeps its own count: its forms have no extension.
  EXPECT_EQ(names.Claim("A.TXT", kFolder), "A.TXT~1");
  EXPECT_EQ(names.Claim("", kFile), "_");
  EXPECT_EQ(names.Claim("", kFile), "_~1");
}

TEST(UniqueNamesClaim, ManyCollisionsStayDistinctWithinTheCap) {
  TUniqueNames<QByteArray> names;
  std::set<QByteArray> seen;
  for (int i = 0; i < 20000; ++i) {
    const QByteArray name = names.Claim("LONGNAME.DAT", kFile);
    EXPECT_LE(name.size(), kFile.MaxTotal) << name.constData();
    EXPECT_TRUE(name.endsWith(".DAT"));
    EXPECT_TRUE(seen.insert(name).second) << name.constData();
  }
}

}  // namespace
