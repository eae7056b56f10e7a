/*
 * Checks the two functions behind the question about a duplicate entry, with no window involved.
 * One turns a pressed button and the comparison of the two files into a new policy set, the other
 * builds the texts shown to the user. Both take the folder flag, the policy set and the comparison
 * result, so the tests feed them plain values and compare what comes back.
 */
#include "apps/manager/core/DuplicateChoice.h"

#include <gtest/gtest.h>

namespace {

TFileDuplicatePolicySet Set(std::initializer_list<TFileDuplicatePolicy> bits) { return TFileDuplicatePolicySet(bits); }

}  // namespace

TEST(DuplicateChoice, EachButtonSetsItsPolicyBits) {
  struct Case {
    bool folder;
    TDuplicateChoice choice;
    TFileCompareResult diff;
    TFileDuplicatePolicySet before, after;
  };
  // Each row reads as before plus button gives after. In the first, Folders_Merge gives way to
  // Folders_KeepBoth and IfSameFolderName joins, while the unrelated Ask bit survives.
  const std::vector<Case> cases = {
      {true, DC_KeepBoth, FCR_Same, Set({FDP_Ask, FDP_Folders_Merge}),
       Set({FDP_Ask, FDP_Folders_KeepBoth, FDP_IfSameFolderName})},
      {true, DC_ReplaceExisting, FCR_Same, Set({FDP_Folders_KeepBoth}), Set({FDP_Folders_Merge, FDP_IfSameFolderName})},
      {true, DC_KeepExisting, FCR_Same, Set({FDP_Folders_KeepBoth, FDP_Folders_Merge}), Set({FDP_IfSameFolderName})},
      {false, DC_KeepBoth, FCR_Older, Set({}), Set({FDP_Files_KeepBoth, FDP_IfOlder})},
      {false, DC_ReplaceExisting, FCR_Newer, Set({FDP_Files_KeepBoth}), Set({FDP_IfNewer})},
      {false, DC_ReplaceExisting, FCR_Bigger, Set({}), Set({FDP_IfBigger})},
      // Keeping the existing one takes a newcomer only under the opposite condition.
      {false, DC_KeepExisting, FCR_Older, Set({FDP_Files_KeepBoth}), Set({FDP_IfNewer})},
      {false, DC_KeepExisting, FCR_Newer, Set({}), Set({FDP_IfOlder})},
      {false, DC_KeepExisting, FCR_Smaller, Set({}), Set({FDP_IfBigger})},
      {false, DC_KeepExisting, FCR_Bigger, Set({}), Set({FDP_IfSmaller})},
      {false, DC_KeepExisting, FCR_NameDiffer, Set({FDP_Ask}), Set({FDP_Ask})},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(ApplyDuplicateChoice(c.before, c.folder, c.choice, c.diff) == c.after)
        << c.folder << " " << c.choice << " " << c.diff;
}

TEST(DuplicateChoice, TextsNameTheEntryAndTheRule) {
  const TDuplicateTexts folder = DuplicateTexts(true, "pics", "pics_1", Set({FDP_IfBigger}), FCR_Same);
  EXPECT_EQ(folder.KeepBoth, QStringLiteral("Keep both folders but rename the new as pics_1"));
  EXPECT_TRUE(folder.ReplaceExisting.endsWith(QStringLiteral("Import files only if bigger")));
  EXPECT_EQ(
      folder.Description,
      QStringLiteral("<P align=\"center\">A folder named \"pics\" already exist in project. What do you want to do?"));
  // The result describes the new file, so FCR_Newer makes the existing one "older" in the
  // description.
  const TDuplicateTexts file = DuplicateTexts(false, "a.txt", "a_1.txt", Set({}), FCR_Newer);
  EXPECT_EQ(file.CheckBox, QStringLiteral("Always use this choice when the source file is newer"));
  EXPECT_TRUE(file.Description.contains(QStringLiteral("The file \"a.txt\" already exist in project and is older")));
  // Differing names give no condition to remember, so there is no check box text.
  EXPECT_TRUE(DuplicateTexts(false, "a", "a_1", Set({}), FCR_NameDiffer).CheckBox.isEmpty());
}
