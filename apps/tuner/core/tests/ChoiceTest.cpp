#include <gtest/gtest.h>

#include "apps/tuner/core/SpeedChoice.h"
#include "apps/tuner/core/WriterChoice.h"

namespace {

TEST(SpeedChoice, TextsReadAsNumbers) {
  const struct {
    const char* text;
    float want;
  } cases[] = {{"Auto", 0}, {"2.4x", 2.4f}, {"72x", 72}, {"2,4x", 2.4f}, {"", 0}, {"1.2.3x", 0}, {"x16", 16}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(SpeedTextToNumber(QString::fromLatin1(c.text)), c.want) << c.text;
  EXPECT_FLOAT_EQ(ComboSpeedValue(DvdSpeedTexts(), DvdSpeedTexts().indexOf("2.0x")), 2.0f);
  EXPECT_FLOAT_EQ(ComboSpeedValue(DvdSpeedTexts(), -1), 0);
  EXPECT_FLOAT_EQ(ComboSpeedValue({"-4x"}, 0), 4);  // the minus sign is dropped with the letters
}

TEST(SpeedChoice, AStoredSpeedShowsTheNearestListedSpeedNotBelowIt) {
  const struct {
    QStringList items;
    float speed;
    const char* shown;
    bool exact;
  } cases[] = {
      {DvdSpeedTexts(), 2.2f, "2.4x", false}, {DvdSpeedTexts(), 3.0f, "4x", false},
      {DvdSpeedTexts(), 2.0f, "2.0x", true},  {DvdSpeedTexts(), 0, "Auto", true},
      {DvdSpeedTexts(), 0.5f, "1.0x", false}, {CdSpeedTexts(), 100, "72x", false},
      {CdSpeedTexts(), 52, "52x", true},      {BdSpeedTexts(), 5, "6x", false},
      {{"Auto"}, 8, "Auto", false},
  };
  for (const auto& c : cases) {
    const TSpeedSelection chosen = SelectComboSpeed(c.items, c.speed);
    ASSERT_GE(chosen.Index, 0);
    EXPECT_EQ(c.items[chosen.Index], QString::fromLatin1(c.shown)) << c.speed;
    EXPECT_EQ(chosen.Exact, c.exact) << c.speed;
  }
  EXPECT_EQ(SelectComboSpeed({}, 4).Index, -1);
}

TEST(WriterChoice, LettersSelectTheirWriterWithoutRegardToCase) {
  const QList<char> letters = {0, 'D', 'E'};
  const struct {
    char letter;
    int want;
  } cases[] = {{'e', 2}, {'E', 2}, {'d', 1}, {'Z', 0}, {0, 0}, {'1', 0}};
  for (const auto& c : cases) EXPECT_EQ(SelectComboWriter(letters, c.letter), c.want) << c.letter;
  EXPECT_EQ(SelectComboWriter({}, 'E'), -1);

  EXPECT_EQ(GetComboWriter(letters, 2), 'E');
  EXPECT_EQ(GetComboWriter(letters, 0), 0);
  EXPECT_EQ(GetComboWriter({'F', 'G'}, -1), 'F');  // nothing selected: the first item
  EXPECT_EQ(GetComboWriter(letters, 7), 0);
  EXPECT_EQ(GetComboWriter({}, -1), 0);
}

}  // namespace
