/*
 * Tests that registered message names map to numbers from 0xC000 to 0xFFFF that agree between
 * processes, whatever the order of registration or the letter case. The message_numbers role
 * registers the suite's names in a second process and writes its numbers to a file, which the test
 * compares with its own.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/ipc/WindowMessages.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::platform;

namespace {
const char* const kSuiteNames[] = {"Korvane_MustQuit", "FxCD_SETTINGS_HAS_CHANGED", "QEL_WM_BUFFERSIGNALEND",
                                   "QEL_WM_BUFFERSIGNALREPORT"};
}

// args: output file. Writes the numbers of the suite's names, registered in order.
FENWIX_CHILD_ROLE(message_numbers) {
  std::ofstream out(args.at(0));
  for (const char* name : kSuiteNames) out << RegisterWindowMessage(name) << "\n";
  return out ? 0 : 1;
}

TEST(RegisteredMessages, NamesGiveStableNumbersWithoutRegardToCase) {
  // Registered in the opposite order to the child's.
  std::vector<uint32_t> mine;
  // Walks the names from last to first but inserts at the front, so mine[i] still belongs to
  // kSuiteNames[i].
  for (auto it = std::rbegin(kSuiteNames); it != std::rend(kSuiteNames); ++it)
    mine.insert(mine.begin(), RegisterWindowMessage(*it));
  for (size_t i = 0; i < mine.size(); ++i) {
    EXPECT_GE(mine[i], 0xC000u);
    EXPECT_LE(mine[i], 0xFFFFu);
    EXPECT_EQ(RegisteredMessageName(mine[i]), kSuiteNames[i]);
    EXPECT_EQ(FindWindowMessage(QString(kSuiteNames[i]).toLower()), mine[i]);
  }
  EXPECT_EQ(std::set<uint32_t>(mine.begin(), mine.end()).size(), mine.size());
  EXPECT_EQ(RegisterWindowMessage("korvane_mustquit"), mine[0]);
  EXPECT_EQ(RegisterWindowMessage("KORVANE_MUSTQUIT"), mine[0]);
  EXPECT_EQ(RegisteredMessageName(mine[0]), "Korvane_MustQuit");  // keeps the first spelling

  const auto file = fenwix::test::MakeTempDir("msg") / "numbers";
  ASSERT_EQ(fenwix::test::StartChild("message_numbers", {file.string()}).Wait(), 0);
  std::istringstream in(fenwix::test::ReadFile(file));
  for (const uint32_t expected : mine) {
    // Stays 0 when a number is missing from the file, which fails the comparison, as registered
    // numbers start at 0xC000.
    uint32_t theirs = 0;
    in >> theirs;
    EXPECT_EQ(theirs, expected);
  }
}

TEST(RegisteredMessages, InvalidNamesAndNumbers) {
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  // The longest name accepted has 255 characters; 256 gives 0.
  EXPECT_EQ(RegisterWindowMessage(QString(256, 'x')), 0u);
  EXPECT_NE(RegisterWindowMessage(QString(255, 'x')), 0u);
  EXPECT_EQ(FindWindowMessage("never registered"), 0u);
  EXPECT_EQ(RegisteredMessageName(WM_USER + 135), "");
  EXPECT_FALSE(PostMessage(HWND_BROADCAST, WM_USER + 135, 0, 0));  // only registered messages go out
}

TEST(RegisteredMessages, ManyNamesGetDistinctNumbers) {
  // Far more names than the hash can keep apart without probing.
  std::set<uint32_t> seen;
  // The range has 16384 numbers; 3000 evenly spread names would give about 3000 * 2999 / 2 /
  // 16384, or 275, colliding pairs.
  for (int i = 0; i < 3000; ++i) {
    const QString name = QString("name-%1").arg(i);
    const uint32_t msg = RegisterWindowMessage(name);
    ASSERT_GE(msg, 0xC000u);
    ASSERT_LE(msg, 0xFFFFu);
    EXPECT_TRUE(seen.insert(msg).second) << name.toStdString();
    EXPECT_EQ(RegisteredMessageName(msg), name);
  }
}
