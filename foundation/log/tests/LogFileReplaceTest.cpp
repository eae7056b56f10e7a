// A save of a long log costs the lines it keeps: the file is cut to its limit from the
// side of the new session, read only that far, and replaced whole or not at all.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "foundation/log/Log.h"
#include "foundation/log/LogFileEnd.h"
#include "foundation/log/tests/LogTestFiles.h"
#include "platform/clock/Clock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using logtest::ReadLogLines;
using logtest::TextOf;

namespace {

std::string OlderLine(int i) { return "2011-07-05 14:03:09\tInfo        \tolder line " + std::to_string(i) + "\r\n"; }

void RunSession(const fs::path& folder, int lines, int maxLines, TLog_Storage_Style style = LSS_APPEND_TOP) {
  TCustomLog log;
  logtest::UseEngineFiles(log, folder, maxLines);
  log.File(0).set_storage_style(style);
  log.Start();
  for (int i = 0; i < lines; ++i) log.AddLog(LK_INFO, QString("new line %1").arg(i));
  log.Stop();
}

// Lines of text taken one by one from either end.
std::vector<std::string> LinesOf(const std::string& text, bool fromTop) {
  const fs::path file = fenwix::test::MakeTempDir("end") / "text";
  fenwix::test::WriteFile(file, "\xEF\xBB\xBF" + text);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  TLogFileEnd end(fd, 3, static_cast<off_t>(text.size()) + 3, fromTop);
  std::vector<std::string> lines;
  QByteArray line;
  while (end.Next(line)) lines.push_back(line.toStdString());
  EXPECT_FALSE(end.Failed());
  EXPECT_EQ(end.RestBegin(), end.RestEnd());
  ::close(fd);
  if (!fromTop) std::reverse(lines.begin(), lines.end());
  return lines;
}

TEST(LogFileEnd, BothEndsCountLinesAsTheReaderDoes) {
  const std::string longLine(64 * 1024 - 1, 'x');  // its CR LF falls across the chunks read
  const std::string endless(3 * 1024 * 1024 / 2, 'y');
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"every kind of end, the last one missing", "a\r\nb\nc\rd\r\n\ne", {"a\r\n", "b\n", "c\r", "d\r\n", "\n", "e"}},
      {"LF CR is two ends", "\n\r\r\n", {"\n", "\r", "\r\n"}},
      {"CR LF across a chunk", longLine + "\r\nz\r\n", {longLine + "\r\n", "z\r\n"}},
      {"a line without end longer than any log line", endless, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool fromTop : {true, false}) {
      const std::vector<std::string> lines = LinesOf(c.text, fromTop);
      if (c.lines.empty()) {
        // Cut in pieces, none of them whole, every byte kept.
        EXPECT_EQ(lines.size(), 2u) << fromTop;
        std::string joined;
        for (const std::string& l : lines) joined += l;
        EXPECT_EQ(joined, c.text) << fromTop;
      } else {
        EXPECT_EQ(lines, c.lines) << fromTop;
      }
    }
  }
}

// A session over a log of many lines with a long tail (a hole, read as zeros): the
// process's peak memory is given back to the parent.
FENWIX_CHILD_ROLE(save_over_huge_log) {
  RunSession(args.at(0), 3, std::stoi(args.at(1)));
  return 0;
}

TEST(LogFileReplace, AHugeLogIsCutToTheLimitWithoutBeingReadWhole) {
  const fs::path folder = fenwix::test::MakeTempDir("huge");
  const fs::path file = folder / "Fenwix.log";
  std::string head = "\xEF\xBB\xBF";
  for (int i = 0; i < 6000; ++i) head += OlderLine(i);
  fenwix::test::WriteFile(file, head);
  fs::resize_file(file, 1ull << 30);
  auto child = fenwix::test::StartChild("save_over_huge_log", {folder.string(), "5000"});
  struct rusage usage {};
  ASSERT_EQ(child.Wait(&usage), 0);
  EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "KiB at the peak";

  const QStringList lines = ReadLogLines(file);
  ASSERT_EQ(lines.size(), 5000);
  EXPECT_EQ(TextOf(lines[1]), "new line 2");
  EXPECT_EQ(lines[5], " ");
  EXPECT_EQ(TextOf(lines[7]), "older line 0");
  EXPECT_EQ(TextOf(lines[4999]), "older line 4992");
  EXPECT_LT(fs::file_size(file), head.size());
}

// The limit cuts other lines from the far side of the block; those kept stay as their
// bytes were, whatever their ends, and only a last line without one gets one.
TEST(LogFileReplace, ALimitKeepsTheNearestOlderLinesAsTheyWere) {
  const std::string older = "a\r\nb\nc\rd\r\ne";
  const struct {
    TLog_Storage_Style style;
    std::string kept;
  } cases[] = {{LSS_APPEND_TOP, "a\r\nb\nc\r"}, {LSS_APPEND_BOTTOM, "c\rd\r\ne\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    const fs::path folder = fenwix::test::MakeTempDir("cut");
    fenwix::test::WriteFile(folder / "Fenwix.log", "\xEF\xBB\xBF" + older);
    // Three session lines and two separators leave room for three older lines.
    RunSession(folder, 1, 8, c.style);
    const std::string bytes = fenwix::test::ReadFile(folder / "Fenwix.log");
    const std::string separators = " \r\n \r\n";
    if (c.style == LSS_APPEND_TOP) {
      EXPECT_TRUE(bytes.ends_with(separators + c.kept)) << bytes;
    } else {
      EXPECT_EQ(bytes.substr(3, c.kept.size() + separators.size()), c.kept + separators) << bytes;
    }
  }
}

// Older lines of many chunks' worth, their ends mixed and the last one missing, are
// copied byte for byte across every buffer boundary, with a limit and without.
TEST(LogFileReplace, LongOlderTextIsKeptByteForByte) {
  const char* const ends[] = {"\r\n", "\n", "\r"};
  std::vector<std::string> older;
  size_t bytes = 0;
  for (int i = 0; bytes < size_t{300} * 1024; ++i) {
    older.push_back(std::string(static_cast<size_t>(1 + i * 37 % 151), static_cast<char>('a' + i % 26)) +
                    std::to_string(i) + ends[i % 3]);
    bytes += older.back().size();
  }
  older.back().resize(older.back().size() - 1);  // the last line has no end
  std::string text;
  for (const std::string& line : older) text += line;
  const int count = static_cast<int>(older.size());
  const std::string separators = " \r\n \r\n";
  const struct {
    TLog_Storage_Style style;
    int maxLines;     // the session takes three lines and two separators of them
    int first, last;  // the older lines kept
  } cases[] = {{LSS_APPEND_TOP, 0, 0, count},
               {LSS_APPEND_TOP, count - 200, 0, count - 205},
               {LSS_APPEND_BOTTOM, 0, 0, count},
               {LSS_APPEND_BOTTOM, count - 200, 205, count}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " limit " + std::to_string(c.maxLines));
    const fs::path folder = fenwix::test::MakeTempDir("long");
    fenwix::test::WriteFile(folder / "Fenwix.log", "\xEF\xBB\xBF" + text);
    RunSession(folder, 1, c.maxLines, c.style);
    std::string kept;
    for (int i = c.first; i < c.last; ++i) kept += older[static_cast<size_t>(i)];
    if (c.last == count) kept += "\r\n";
    const std::string bytes = fenwix::test::ReadFile(folder / "Fenwix.log");
    if (c.style == LSS_APPEND_TOP) {
      EXPECT_TRUE(bytes.ends_with(separators + kept)) << bytes.size();
      EXPECT_EQ(bytes.size(), bytes.find(separators) + separators.size() + kept.size());
    } else {
      EXPECT_EQ(bytes.substr(0, 3 + kept.size() + separators.size()),
                std::string("\xEF\xBB\xBF").append(kept).append(separators));
    }
  }
}

// With the file size limited below what the new log needs, the write fails half way.
FENWIX_CHILD_ROLE(save_beyond_size_limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit size{std::stoul(args.at(1)), RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &size);
  RunSession(args.at(0), 100, 0);
  return 0;
}

TEST(LogFileReplace, ASaveThatCannotBeWrittenLeavesTheLogAsItWas) {
  const fs::path folder = fenwix::test::MakeTempDir("fsize");
  std::string before = "\xEF\xBB\xBF";
  for (int i = 0; i < 20000; ++i) before += OlderLine(i);
  fenwix::test::WriteFile(folder / "Fenwix.log", before);
  auto child =
      fenwix::test::StartChild("save_beyond_size_limit", {folder.string(), std::to_string(before.size() + 1000)});
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(fenwix::test::ReadFile(folder / "Fenwix.log") == before);
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename(), "Fenwix.log") << "no half file is left beside it";
}

// Lines of other programs are kept byte for byte, whatever their encoding, and a last
// line without its end gets one; saving again replaces only this session's block.
TEST(LogFileReplace, OtherLinesStayAsTheyWereAcrossSaves) {
  const std::string foreign = "2011-07-05 14:03:09\tInfo        \tcaf\xE9 \xFF\xFE\r\n";
  const std::string broken = "2011-07-05 14:03:10\tInfo        \tcut short";
  for (const bool top : {true, false}) {
    for (const int maxLines : {0, 40}) {
      SCOPED_TRACE(std::string(top ? "top" : "bottom") + " limit " + std::to_string(maxLines));
      fenwix::platform::VirtualClock clock;
      fenwix::platform::ScopedClock scoped(clock);
      const fs::path folder = fenwix::test::MakeTempDir("foreign");
      const fs::path file = folder / "Fenwix.log";
      fenwix::test::WriteFile(file, std::string("\xEF\xBB\xBF").append(foreign).append(broken));
      TCustomLog log;
      logtest::UseEngineFiles(log, folder, maxLines);
      log.File(0).set_storage_style(top ? LSS_APPEND_TOP : LSS_APPEND_BOTTOM);
      log.File(0).set_sort_style(top ? LS_MOST_RECENT_FIRST : LS_MOST_RECENT_LAST);
      log.File(0).set_trigger(LST_ONCE_PER_SECOND);
      log.Start();
      for (int save = 0; save < 3; ++save) {
        clock.Advance(1000);
        log.AddLog(LK_INFO, QString("saved %1").arg(save));
      }
      log.Stop();
      const std::string bytes = fenwix::test::ReadFile(file);
      const std::string older = foreign + broken + "\r\n";
      ASSERT_NE(bytes.find(older), std::string::npos);
      EXPECT_EQ(bytes.find(older) == bytes.size() - older.size(), top);
      EXPECT_EQ(bytes.find(older) == 3, !top);
      const QStringList lines = ReadLogLines(file);
      EXPECT_EQ(lines.size(), 2 + 5 + 2) << "one block of this session";
      EXPECT_EQ(lines.filter("\tsaved 2").size(), 1);
    }
  }
}

}  // namespace
