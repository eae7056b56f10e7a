#include <gtest/gtest.h>

#include <QLocale>
#include <vector>

#include "foundation/log/LogEvents.h"
#include "foundation/log/LogKinds.h"
#include "foundation/log/LogRecord.h"

namespace {

TLogRecord WarningRecord() {
  TLogRecord rec;
  rec.Id = 42;
  rec.Kind = LK_WARNING;
  rec.When = QDateTime(QDate(2011, 7, 5), QTime(14, 3, 9));
  rec.Ticks = 123456789012LL;
  rec.Unlocalised = QStringLiteral("Disc is full");
  rec.localised = QStringLiteral("Disque plein");
  return rec;
}

TEST(LogKinds, TextsAreTwelveCharactersAndRoundTrip) {
  const std::vector<std::pair<TLog_Kind, QString>> expected = {
      {LK_DECORATION, "----        "}, {LK_VERBOSE, "Verbose     "},  {LK_INFO, "Info        "},
      {LK_IMPORTANT, "Important   "},  {LK_HINT, "Hint        "},     {LK_WARNING, "Warning     "},
      {LK_ERROR, "Error       "},      {LK_CRITICAL, "Critical    "}, {LK_DBG_1, "DEBUG LVL 1 "},
      {LK_DBG_2, "DEBUG LVL 2 "},      {LK_DBG_3, "DEBUG LVL 3 "},    {LK_DBG_4, "DEBUG LVL 4 "},
      {LK_DBG_5, "DEBUG LVL 5 "},
  };
  ASSERT_EQ(expected.size(), static_cast<size_t>(LOG_KIND_COUNT));
  for (const auto& [kind, text] : expected) {
    EXPECT_EQ(LogKindText(kind), text) << int(kind);
    EXPECT_EQ(LogKindText(kind).size(), 12);
    EXPECT_EQ(LogKindFromText(text), kind);
  }
}

TEST(LogKinds, SetBitsFollowKindNumbers) {
  EXPECT_EQ(TLog_Kinds::Range(LK_DECORATION, LK_DBG_4).Bits(), 4095);
  EXPECT_EQ(TLog_Kinds::Range(LK_DECORATION, LK_CRITICAL).Bits(), 255);
  const TLog_Kinds all = TLog_Kinds::FromBits(4095);
  EXPECT_TRUE(all.Contains(LK_DBG_4));
  EXPECT_FALSE(all.Contains(LK_DBG_5));
  TLog_Kinds files = TLog_Kinds::FromBits(255);
  EXPECT_TRUE(files.Contains(LK_CRITICAL));
  EXPECT_FALSE(files.Contains(LK_DBG_1));
  files.Exclude(LK_DECORATION);
  files.Include(LK_DBG_5);
  EXPECT_EQ(files.Bits(), 254 | (1 << 12));
  EXPECT_EQ((TLog_Kinds{LK_INFO, LK_ERROR}).Bits(), (1 << 2) | (1 << 6));
}

TEST(LogRecord, KindAsTextNeedsTheExactPaddedText) {
  TLogRecord rec = WarningRecord();
  for (const QString& text : {QString("Error"), QString("error       "), QString("Error        "), QString()}) {
    rec.SetKind_AsText(text);
    EXPECT_EQ(rec.Kind, LK_WARNING) << text.toStdString();
  }
  rec.SetKind_AsText("Error       ");
  EXPECT_EQ(rec.Kind, LK_ERROR);
  EXPECT_EQ(rec.Kind_AsText(), "Error       ");
}

TEST(LogRecord, GetLineAsTheFilesHoldIt) {
  const TLogRecord rec = WarningRecord();
  EXPECT_EQ(rec.GetLine(false), "2011-07-05 14:03:09\tWarning     \tDisc is full");
  EXPECT_EQ(rec.GetLine(true), "2011-07-05 14:03:09\tWarning     \tDisque plein");
  TLogRecord late = rec;
  late.When = QDateTime(QDate(2011, 12, 31), QTime(23, 59, 58));
  EXPECT_TRUE(late.GetLine(false).startsWith("2011-12-31 23:59:58\t"));
}

TEST(LogRecord, GetFormatedLineReplacesEveryPlaceholder) {
  const TLogRecord rec = WarningRecord();
  const QLocale locale;
  const QString date = locale.toString(rec.When.date(), QLocale::ShortFormat);
  const QString time = locale.toString(rec.When.time(), QLocale::ShortFormat);
  const QString dateTime = locale.toString(rec.When, QLocale::ShortFormat);
  EXPECT_EQ(
      rec.GetFormatedLine("#{id} {date}|{time}|{datetime} [{kind}] {engtext} / {loctext} @{tick} #{id}"),
      "#42 " + date + "|" + time + "|" + dateTime + " [Warning     ] Disc is full / Disque plein @123456789012 #42");
  EXPECT_EQ(rec.GetFormatedLine("{unknown} {id {ID}"), "{unknown} {id {ID}");
  EXPECT_EQ(rec.GetFormatedLine(""), "");
}

// A text that itself holds a placeholder stays as the program wrote it.
TEST(LogRecord, GetFormatedLineLeavesInsertedTextAlone) {
  TLogRecord rec = WarningRecord();
  rec.Unlocalised = "file {id}{tick}.txt";
  EXPECT_EQ(rec.GetFormatedLine("{engtext}:{id}"), "file {id}{tick}.txt:42");
}

TEST(LogEvents, FormattedEventCarriesPatternAndArguments) {
  QString got;
  size_t count = 0;
  TLogAddFormatedEvent onLog = [&](QObject*, TLog_Kind kind, const QString& text, const TFormatArgs& params) {
    got = LogKindText(kind) + text;
    count = params.size();
  };
  onLog(nullptr, LK_ERROR, "Code %.2x %.2x %.2x [%s]", {2, 0x3A, 0, "Medium not present"});
  EXPECT_EQ(got, "Error       Code %.2x %.2x %.2x [%s]");
  EXPECT_EQ(count, 4u);
}

}  // namespace
