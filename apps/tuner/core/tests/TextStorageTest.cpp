#include <gtest/gtest.h>

#include "apps/tuner/core/TextStorage.h"

namespace {

using Lines = std::vector<TTextStorage::TOriginalLine>;

TEST(TextStorage, OriginalKeepsTheFirstIndexOfEachLineByTheCaseRule) {
  TTextStorage storage;
  storage.SetItems({"b", "a", "b", "A"});
  EXPECT_EQ(storage.Original(), (Lines{{"A", 3}, {"a", 1}, {"b", 0}}));
  storage.SetCaseSensitive(false);
  EXPECT_EQ(storage.Original(), (Lines{{"a", 1}, {"b", 0}}));
  storage.Clear();
  EXPECT_TRUE(storage.Original().empty());
}

TEST(TextStorage, RestorePutsTheOriginalsBackAfterATranslation) {
  TTextStorage storage;
  storage.SetItems({"a", "b", "a"});
  EXPECT_EQ(storage.Original(), (Lines{{"a", 0}, {"b", 1}}));
  const QStringList translated = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) storage.SetLine(i, translated[i]);
  storage.Restore();
  EXPECT_EQ(storage.Items(), (QStringList{"a", "b", "z"}));
}

}  // namespace
