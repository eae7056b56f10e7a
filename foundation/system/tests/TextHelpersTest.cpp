/*
 * Checks small text helpers, several of which answer through an argument: TextBetween moves a
 * cursor, SplitLowerCaseList refills a list, and the two line cutters take a line off the front of
 * the text. A cutter leaves the remainder in the same string, so a caller can loop until it is
 * empty. That ends only if each call takes at least one character, which the rows with column 0
 * and the last test hold.
 */
#include <gtest/gtest.h>

#include "foundation/system/TextHelpers.h"

TEST(TextHelpers, ReplaceBracedNames) {
  struct Case {
    const char* text;
    QStringList values;
    const char* expected;
  };
  // The leading braces name the values in order. A name without a value becomes empty, and quotes
  // let a name hold a blank: with a = 1 and b c = 2 the third row reads 2, 1, 1.
  const Case cases[] = {
      {"{a,b}x={a} y={b}", {"v"}, "x=v y="},
      {"{soft_name,soft_version}{soft_name} : You have the last version ({soft_version})",
       {"Fenwix", "5.0"},
       "Fenwix : You have the last version (5.0)"},
      {"{a, \"b c\"}{b c}{a}{a}", {"1", "2"}, "211"},
      {"{}x={a}", {"v"}, "{}x={a}"},  // empty header: unchanged
      {"no header", {"v"}, "no header"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceBracedNames(QString::fromLatin1(c.text), c.values).toStdString(), c.expected) << c.text;
}

TEST(TextHelpers, TextBetweenMovesTheCursor) {
  const QString text = QStringLiteral("x(ab)y(cd");
  qsizetype cursor = 0;
  EXPECT_EQ(TextBetween(text, cursor, '(', ')'), QStringLiteral("ab"));
  // The ")" stands at index 4, and the cursor rests just behind it.
  EXPECT_EQ(cursor, 5);
  EXPECT_EQ(TextBetween(text, cursor, '(', ')'), QStringLiteral("cd"));  // unclosed: to the end
  EXPECT_EQ(cursor, text.size());
  EXPECT_EQ(TextBetween(text, cursor, '(', ')'), QString());
  qsizetype none = 0;
  EXPECT_EQ(TextBetween(QString(), none, '(', ')'), QString());
}

TEST(TextHelpers, SmallFunctions) {
  EXPECT_EQ(RemoveExtension(QStringLiteral(".profile")), QString());
  EXPECT_EQ(RemoveExtension(QStringLiteral("a.b.c")), QStringLiteral("a.b"));
  EXPECT_EQ(RemoveExtension(QStringLiteral("abc")), QStringLiteral("abc"));
  EXPECT_EQ(RemoveExtension(QString()), QString());
  EXPECT_EQ(LowerAsciiChar('Q'), 'q');
  EXPECT_EQ(LowerAsciiChar('\xC4'), '\xC4');
  QStringList list{"old"};
  // Comma and bar both part the list, empty pieces are dropped, and the old content goes.
  EXPECT_EQ(SplitLowerCaseList(list, "MP3,,Ogg|wav|"), 3);
  EXPECT_EQ(list, (QStringList{"mp3", "ogg", "wav"}));
  EXPECT_EQ(SplitLowerCaseList(list, nullptr), 0);
  EXPECT_TRUE(list.isEmpty());
  const TGuid guid{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(GuidToText(guid), QStringLiteral("{0123ABCD-4567-89EF-0123-456789ABCDEF}"));
  EXPECT_EQ(PackedVersionToText((5u << 24) | (2u << 16) | (3u << 10) | 1000u), QStringLiteral("5.2.3.1000"));
  // All bits set shows the field widths: 8, 8, 6 and 10 bits, so the last two numbers end at 63
  // and 1023.
  EXPECT_EQ(PackedVersionToText(0xFFFFFFFFu), QStringLiteral("255.255.63.1023"));
}

TEST(TextHelpers, CutTextLineNear) {
  struct Case {
    const char* text;
    int col, maxCol;
    const char* line;
    const char* rest;
  };
  // The search for a break runs back from col first, then forward up to maxCol. With neither found
  // the cut falls at col and a hyphen is added: "abcdefgh ij" has its blank at index 8, past
  // maxCol 5, and gives "abc-".
  const Case cases[] = {
      {"short", 5, 10, "short", ""},  // col >= L
      {" all of it ", 40, 50, "all of it", ""},
      {"hello world again", 7, 20, "hello", "world again"},  // break before col
      {"abcdefgh ij", 3, 20, "abcdefgh", "ij"},              // found after col
      {"abcdefgh ij", 3, 5, "abc-", "defgh ij"},             // maxCol stops the forward search
      {"abcdefgh", 3, 20, "abc-", "defgh"},                  // no break
      {"ab cd", 2, 20, "ab", "cd"},                          // the break at col itself
      {"abcdef", 0, 20, "a-", "bcdef"},                      // col 0 still takes a character
  };
  for (const Case& c : cases) {
    QString text = QString::fromLatin1(c.text), line;
    CutTextLineNear(text, QStringLiteral(" -"), c.col, line, c.maxCol);
    EXPECT_EQ(line.toStdString(), c.line) << c.text << " col " << c.col;
    EXPECT_EQ(text.toStdString(), c.rest) << c.text << " col " << c.col;
  }
}

TEST(TextHelpers, CutTextLineBefore) {
  struct Case {
    const char* text;
    int target, limit;
    const char* line;
    const char* rest;
  };
  // Positions count from 1, so the blanks of "one two three four" lie at 4, 8 and 14. A forced cut
  // falls midway between target and limit: 6 and 10 give eight characters and a hyphen.
  const Case cases[] = {
      {"fits", 2, 4, "fits", ""},
      {"one two three four", 6, 10, "one two", "three four"},     // position 8 is a blank
      {"one two three four", 9, 10, "one two", "three four"},     // low = 8: the blank at 8 counts
      {"one two three four", 10, 10, "one two th-", "ree four"},  // only 10 tested: m = 10
      {"onetwothreefour", 6, 10, "onetwoth-", "reefour"},         // no break: m = 8
      {"abcdef", 0, 1, "a-", "bcdef"},                            // m = 0 still takes a character
  };
  for (const Case& c : cases) {
    QString text = QString::fromLatin1(c.text), line;
    CutTextLineBefore(text, QStringLiteral(" "), c.target, line, c.limit);
    EXPECT_EQ(line.toStdString(), c.line) << c.text << " " << c.target << "/" << c.limit;
    EXPECT_EQ(text.toStdString(), c.rest) << c.text << " " << c.target << "/" << c.limit;
  }
}

TEST(TextHelpers, CutTextLineLoopEnds) {
  // A caller looping until the text is empty always ends, whatever the column.
  for (int col = 0; col < 4; ++col) {
    QString text = QStringLiteral("unbreakablewordwithoutanyspaces"), line;
    int lines = 0;
    // The cap keeps a cutter that takes nothing from hanging the test. The text has 31 characters,
    // so even one a call stays below 100.
    while (!text.isEmpty() && lines < 100) {
      CutTextLineNear(text, QStringLiteral(" "), col, line, col);
      ++lines;
    }
    EXPECT_TRUE(text.isEmpty()) << col;
  }
}
