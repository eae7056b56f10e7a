/*
 * Fixes the expected results of reading a version from the update server's lines, ordering two
 * versions, writing a file's checksum as text, and building the frame's HTML. The frame tests fill
 * a TUpdaterFrameFacts by hand and search the returned HTML, so they need no window or network.
 * Only the checksum test touches the disk, in a temporary directory of its own.
 */
#include <gtest/gtest.h>

#include "apps/updater/core/UpdateVersions.h"
#include "apps/updater/core/UpdaterTexts.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(UpdateVersions, ParseWebVersionReadsTheFirstLineThatGivesOne) {
  const struct {
    QStringList lines;
    const char* want;
  } cases[] = {
      {{"5.0.0.17\t2026/12/01 10:00:00", "5.0.0.16\t2026/11/01 10:00:00"}, "5.0.0.17"},
      {{"", "   ", " 5.0.0.18 "}, "5.0.0.18"},
      // 5.0.0.17 packed as bits 31-24, 23-16, 15-10, 9-0.
      {{"05000011=any text"}, "5.0.0.17"},
      {{" 05000011 = x", "6.0"}, "5.0.0.17"},
      {{"zz=1"}, "0.0.0.0"},
      {{"", ""}, ""},
      {{}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseWebVersion(c.lines), QString::fromLatin1(c.want)) << c.lines.join('|').toStdString();
}

// Missing numbers count as zero, so 5.0 equals 5, and 5.10 beats 5.9 because numbers are compared,
// not characters. Empty text and text that holds no version rank below 5.0.0.16.
TEST(UpdateVersions, CompareVersionsNumberByNumber) {
  const struct {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"5.0.0.16", "5.0.0.16", 0}, {"5.0.0.16", "5.0.1", -1},
      {"5.1", "5.0.9.9", 1},       {"5.0", "5", 0},
      {"5.0.0.16", "", 1},         {"", "", 0},
      {"5. 1", "5.1", 0},          {"5.10", "5.9", 1},
      {"5.0.0.16", "<html>", 1},
  };
  for (const auto& c : cases) {
    const int r = CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  // The table checks only the sign; this holds the exact value.
  EXPECT_EQ(CompareVersions(QStringLiteral("5.0.0.16"), QStringLiteral("5.0.1")), -1);
}

TEST(UpdateVersions, FileCrc32TextAndUnreadableFile) {
  const auto dir = fenwix::test::MakeTempDir("crc");
  fenwix::test::WriteFile(dir / "abc", "abc");
  fenwix::test::WriteFile(dir / "empty", "");
  EXPECT_EQ(FileCrc32Text(QString::fromStdString((dir / "abc").string())), QStringLiteral("$352441C2"));
  EXPECT_EQ(FileCrc32Text(QString::fromStdString((dir / "empty").string())), QStringLiteral("$00000000"));
  EXPECT_EQ(FileCrc32Text(QString::fromStdString((dir / "missing").string())), QStringLiteral("error"));
  // A directory exists but cannot be read as a file, so it gives the same text as a missing one,
  // unlike the empty file with its real checksum of zero.
  EXPECT_EQ(FileCrc32Text(QString::fromStdString(dir.string())), QStringLiteral("error"));
}

TEST(UpdaterTexts, OutsideTextIsEscapedInEveryView) {
  TUpdaterFrameFacts facts;
  facts.ProductName = QStringLiteral("Fenwix <Manager>");
  facts.Version = QStringLiteral("5.0.0.16");
  facts.WebVersion = QStringLiteral("5.1<script>");
  facts.FailureReason = QStringLiteral("The update server answered: 500 <img src=x onerror=y>");
  facts.SiteAddress = QStringLiteral("https://a.example/?a=1&b=<2>");
  for (TUpdaterView view :
       {TUpdaterView::NoConnection, TUpdaterView::Options, TUpdaterView::UpToDate, TUpdaterView::NewVersion}) {
    const QString html = BuildUpdaterFrameHtml(view, facts);
    EXPECT_FALSE(html.contains(QStringLiteral("<script"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<img src=x"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<Manager>"))) << html.toStdString();
  }
  // The checks above would also pass if the text were dropped, so these require its escaped form.
  EXPECT_TRUE(BuildUpdaterFrameHtml(TUpdaterView::NoConnection, facts).contains(QStringLiteral("500 &lt;img")));
  EXPECT_TRUE(BuildUpdaterFrameHtml(TUpdaterView::NewVersion, facts).contains(QStringLiteral("5.1&lt;script&gt;")));
  EXPECT_TRUE(BuildUpdaterFrameHtml(TUpdaterView::NewVersion, facts).contains(QStringLiteral("href=\"DOWNLOAD\"")));
  EXPECT_TRUE(BuildUpdaterFrameHtml(TUpdaterView::NoConnection, facts).contains(QStringLiteral("href=\"RETRY\"")));
}

TEST(UpdaterTexts, TheOptionsViewMarksThePeriodInForce) {
  TUpdaterFrameFacts facts;
  for (const auto& [period, anchor] : {std::pair{0, "EACHUSE"}, {7, "ONCEAWEEK"}, {30, "ONCEAMONTH"}}) {
    facts.PollPeriod = static_cast<uint8_t>(period);
    const QString html = BuildUpdaterFrameHtml(TUpdaterView::Options, facts);
    EXPECT_EQ(html.count(UpdaterMiscPicture(1)), 1);
    EXPECT_EQ(html.count(UpdaterMiscPicture(0)), 2);
    const QString chosen =
        QStringLiteral("href=\"%1\"><img src=\"%2\"").arg(QLatin1String(anchor), UpdaterMiscPicture(1));
    EXPECT_TRUE(html.contains(chosen)) << html.toStdString();
  }
  // Options win over a missing connection, and a missing connection wins over the up-to-date flag.
  EXPECT_EQ(ChooseUpdaterView(true, false, true), TUpdaterView::Options);
  EXPECT_EQ(ChooseUpdaterView(false, false, true), TUpdaterView::NoConnection);
  EXPECT_EQ(ChooseUpdaterView(false, true, true), TUpdaterView::UpToDate);
  EXPECT_EQ(ChooseUpdaterView(false, true, false), TUpdaterView::NewVersion);
}

}  // namespace
