// The log keeps its newest records in memory only; the lines it drops reach its files
// all the same, in their order, beside the other sessions of the file.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <filesystem>

#include "foundation/log/Log.h"
#include "foundation/log/tests/LogTestFiles.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using logtest::ReadLogLines;
using logtest::TextOf;

namespace {

constexpr int kLines = int(TCustomLog::kMaxRecords + 3 * TCustomLog::kDropChunk + 17);

void RunSession(const fs::path& folder, TLog_Storage_Style style, const QString& tag, int lines, int maxLines = 0) {
  TCustomLog log;
  logtest::UseEngineFiles(log, folder, maxLines);
  log.File(0).set_storage_style(style);
  log.File(0).set_sort_style(style == LSS_APPEND_BOTTOM ? LS_MOST_RECENT_LAST : LS_MOST_RECENT_FIRST);
  log.Start();
  for (int i = 0; i < lines; ++i) {
    log.AddLog(LK_INFO, QString("%1 line %2").arg(tag).arg(i));
    ASSERT_LE(log.LogEvents().LockList().size(), TCustomLog::kMaxRecords + TCustomLog::kDropChunk);
  }
  const auto records = log.LogEvents().LockList();
  EXPECT_GE(records.size(), std::min<size_t>(lines, TCustomLog::kMaxRecords));
  EXPECT_EQ(records[records.size() - 1].localised, QString("%1 line %2").arg(tag).arg(lines - 1));
}

// The texts of a tag's lines in the file, oldest first.
QStringList TaggedTexts(const QStringList& lines, const QString& tag, bool newestFirst) {
  QStringList texts;
  for (const QString& line : lines)
    if (TextOf(line).startsWith(tag + " line ")) texts << TextOf(line);
  if (newestFirst) std::reverse(texts.begin(), texts.end());
  return texts;
}

QStringList Expected(const QString& tag, int from, int to) {
  QStringList texts;
  for (int i = from; i < to; ++i) texts << QString("%1 line %2").arg(tag).arg(i);
  return texts;
}

struct BoundCase {
  const char* name;
  TLog_Storage_Style style;
  int maxLines;
};

TEST(LogBound, DroppedRecordsStayInTheFile) {
  const BoundCase cases[] = {
      {"newest session on top", LSS_APPEND_TOP, 0},
      {"newest session at the bottom", LSS_APPEND_BOTTOM, 0},
      {"one session, overwritten", LSS_OVERWRITE, 0},
      {"a line limit above the records kept", LSS_APPEND_TOP, 12000},
      {"a line limit below the records kept", LSS_APPEND_TOP, 3000},
      {"a line limit below the records kept, at the bottom", LSS_APPEND_BOTTOM, 3000},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = fenwix::test::MakeTempDir("bound");
    const bool top = c.style != LSS_APPEND_BOTTOM;
    RunSession(folder, c.style, "old", 3, c.maxLines);
    RunSession(folder, c.style, "new", kLines, c.maxLines);
    bool wellFormed = false;
    const QStringList lines = ReadLogLines(folder / "Fenwix.log", &wellFormed);
    EXPECT_TRUE(wellFormed);
    const int kept = c.maxLines > 0 ? c.maxLines - 1 : kLines;  // the limit keeps the stop line and the newest
    EXPECT_EQ(TaggedTexts(lines, "new", top), Expected("new", kLines - kept, kLines));
    // The earlier session is kept whole below (or above) the new one, unless overwritten.
    const bool keepsOld = c.style != LSS_OVERWRITE && c.maxLines == 0;
    EXPECT_EQ(TaggedTexts(lines, "old", top), keepsOld ? Expected("old", 0, 3) : QStringList());
    if (keepsOld) {
      const qsizetype firstOld = lines.indexOf(QRegularExpression(".*\told line.*"));
      const qsizetype firstNew = lines.indexOf(QRegularExpression(".*\tnew line.*"));
      EXPECT_EQ(firstOld > firstNew, top);
    }
  }
}

}  // namespace
