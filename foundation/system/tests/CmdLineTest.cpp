/*
 * Checks the way from a command line to switches and values. Command text is first split into
 * arguments, arguments are then parsed into a flat list of entries, and lookups run over that list
 * while telling values from switches. Later tests change the parsing rules on a finished object
 * and expect its arguments to be parsed again. The last one starts a child process to check the
 * arguments a real process receives.
 */
#include <gtest/gtest.h>

#include "foundation/system/CmdLine.h"
#include "tests/support/ChildProcess.h"

namespace {

QStringList Split(const char* commandText) { return TCmdLine::SplitCommandText(QString::fromLatin1(commandText)); }

QStringList EntriesOf(const char* commandText) {
  return TCmdLine::FromCommandText(QString::fromLatin1(commandText)).Entries();
}

}  // namespace

TEST(CmdLine, SplitsCommandTextLikeTheRunTime) {
  struct Case {
    const char* text;
    QStringList arguments;
  };
  // Quotes group text and vanish, even in the middle of an argument: a"b c"d becomes ab cd.
  // Backslashes are kept as ordinary characters, so Windows paths come through whole.
  const Case cases[] = {
      {"/a -b c", {"/a", "-b", "c"}},
      {"  \t/a\n\n", {"/a"}},
      {"\"manager_fl=C:\\Temp\\list.txt\"", {"manager_fl=C:\\Temp\\list.txt"}},
      {"manager_fl=\"/tmp/x list\"", {"manager_fl=/tmp/x list"}},
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"\"\" x \"\"", {"x"}},  // empty pairs where an argument would begin
      {"\"unclosed text", {"unclosed text"}},
      {"a\\\"b", {"a\\b"}},  // no escape character: the quote opens a run
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.arguments) << c.text;
}

TEST(CmdLine, CommandTextToEntries) {
  // A name and its value become two neighbouring entries. The slashes and the blank inside the
  // quoted path belong to the value and neither split it nor start a switch.
  EXPECT_EQ(EntriesOf("/datafl=\"/home/a/my list\" /writedevice=D /volumename=\"Backup 1\" /Multi"),
            (QStringList{"datafl", "/home/a/my list", "writedevice", "D", "volumename", "Backup 1", "Multi"}));
}

TEST(CmdLine, Entries) {
  // Long enough to show that a value is not cut at 255 characters.
  const QString longValue(300, QLatin1Char('v'));
  struct Case {
    QStringList arguments;
    QStringList entries;
  };
  // One leading switch character is taken off, so "--x" leaves "-x". The first "=" divides name
  // from value: "a=b=c" gives a and b=c. "name=" keeps an empty value as an entry, whereas "=x"
  // has no name and gives x alone. Blank arguments give nothing.
  const Case cases[] = {
      {{"/a", "-b", "c"}, {"a", "b", "c"}},
      {{"/ptype=data"}, {"ptype", "data"}},
      {{"manager_fl=C:\\Temp\\list.txt"}, {"manager_fl", "C:\\Temp\\list.txt"}},
      {{"name="}, {"name", ""}},
      {{"--x"}, {"-x"}},
      {{"=x"}, {"x"}},
      {{"a=b=c"}, {"a", "b=c"}},
      {{"", "  ", "\t"}, {}},
      {{" /a "}, {"a"}},
      {{"k=" + longValue}, {"k", longValue}},
      // Values keep their text whole: absolute paths and negative numbers.
      {{"/datafl=/home/a/list"}, {"datafl", "/home/a/list"}},
      {{"manager_fl=/tmp/x list"}, {"manager_fl", "/tmp/x list"}},
      {{"x=-5"}, {"x", "-5"}},
      {{"-fl", "/home/a/list.txt"}, {"fl", "/home/a/list.txt"}},  // a plain path argument
      {{"/home/a/project.fxp"}, {"/home/a/project.fxp"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TCmdLine(c.arguments).Entries(), c.entries) << c.arguments.join(' ').toStdString();
}

TEST(CmdLine, Lookups) {
  // Entries are PType, data, fl, first, fl, second, last. Names match without regard to case, and
  // the value of a switch is the entry behind it; for fl the pair at 2 and 3 wins over the one at
  // 4 and 5.
  const TCmdLine cmd(QStringList{"/PType=data", "-fl", "first", "/fl=second", "/last"});
  EXPECT_TRUE(cmd.FindSwitch("ptype"));
  EXPECT_EQ(cmd.FindSwitchIndex("PTYPE"), 0);
  EXPECT_EQ(cmd.GetSwitchParam("ptype"), QStringLiteral("data"));
  EXPECT_EQ(cmd.GetSwitchParam("FL"), QStringLiteral("first"));  // the first occurrence
  EXPECT_EQ(cmd.GetSwitchParam("last"), QString());              // last entry
  EXPECT_EQ(cmd.GetSwitchParam("missing"), QString());
  EXPECT_FALSE(cmd.FindSwitch("missing"));

  const TCmdLine none{QStringList{}};
  EXPECT_EQ(none.Count(), 0);
  EXPECT_FALSE(none.FindSwitch("a"));
  EXPECT_EQ(none.GetSwitchParam("a"), QString());
}

TEST(CmdLine, ValuesNeverCountAsSwitches) {
  // Multi is entry 1 here, but as the value of volumename it must not turn on a switch of the same
  // name.
  const TCmdLine label(QStringList{"/volumename=Multi"});
  EXPECT_FALSE(label.FindSwitch("Multi"));
  EXPECT_EQ(label.FindSwitchIndex("multi"), -1);

  // Entries are volumename, fl, fl, x. Entry 1 is a value, so the lookup passes over it and finds
  // the switch at 2, whose value is x.
  const TCmdLine trick(QStringList{"/volumename=fl", "/fl=x"});
  EXPECT_EQ(trick.GetSwitchParam("fl"), QStringLiteral("x"));
  EXPECT_TRUE(trick.IsValue(1));
  EXPECT_FALSE(trick.IsValue(2));

  const TCmdLine valueOnly(QStringList{"/volumename=fl"});
  EXPECT_EQ(valueOnly.GetSwitchParam("fl"), QString());
}

TEST(CmdLine, TheArgumentAfterASwitchThatTakesAValueIsItsValue) {
  struct Case {
    const char* text;
    QStringList entries;
    const char* aSwitch;
    QString value;
    // A text that must not be found as a switch; null where the case has none to check, as with
    // Multi, which is both a value and a real switch.
    const char* notASwitch;
  };
  // Once a switch is known to take a value, the next argument is taken as it stands, with its
  // leading "-" or "/". That is why "-a -b" gives a and -b, while -other, which is not in the
  // list, leaves /x to be parsed as a switch.
  const Case cases[] = {
      {"/a=b", {"a", "b"}, "a", "b", "b"},
      {"-a b", {"a", "b"}, "a", "b", "b"},
      {"/a \"/x y\"", {"a", "/x y"}, "a", "/x y", "x y"},
      {"a=/x", {"a", "/x"}, "a", "/x", "x"},
      {"-fl /list.txt", {"fl", "/list.txt"}, "fl", "/list.txt", "list.txt"},
      {"-volumename Multi -Multi", {"volumename", "Multi", "Multi"}, "volumename", "Multi", nullptr},
      {"-a -b", {"a", "-b"}, "a", "-b", "b"},
      {"-a \"\" -b", {"a", "-b"}, "a", "-b", "b"},  // the run time drops the empty pair
      {"-a", {"a"}, "a", "", nullptr},
      {"-other /x", {"other", "x"}, "other", "x", nullptr},  // takes no value: two switches
  };
  for (const Case& c : cases) {
    TCmdLine cmd = TCmdLine::FromCommandText(QString::fromLatin1(c.text));
    // The switches are named after the object was built, so the entries must be worked out anew.
    // "A" also has to cover "-a".
    cmd.SetValueSwitches({"A", "fl", "volumename"});
    EXPECT_EQ(cmd.Entries(), c.entries) << c.text;
    EXPECT_EQ(cmd.GetSwitchParam(c.aSwitch), c.value) << c.text;
    if (c.notASwitch) {
      EXPECT_FALSE(cmd.FindSwitch(c.notASwitch)) << c.text;
    }
  }
  // A ready argument list keeps its empty argument, unlike command text, where the empty pair is
  // dropped before parsing. So the empty text is the value of a, and -b stays a switch.
  TCmdLine empty(QStringList{"-a", "", "-b"});  // an empty argument is still the value
  empty.SetValueSwitches({"a"});
  EXPECT_EQ(empty.Entries(), (QStringList{"a", "", "b"}));
  EXPECT_TRUE(empty.FindSwitch("b"));

  TCmdLine multi = TCmdLine::FromCommandText(QStringLiteral("-volumename Multi -Multi"));
  multi.SetValueSwitches({"volumename"});
  // Entry 1 is the volume name Multi, so the switch of that name is found at 2.
  EXPECT_EQ(multi.FindSwitchIndex("multi"), 2);
}

TEST(CmdLine, WritingSwitchCharsParsesAgain) {
  TCmdLine cmd(QStringList{"-a", "/b", "c=d"});
  cmd.Add("extra");
  // The three arguments give a, b, c and d; the added entry makes five.
  ASSERT_EQ(cmd.Count(), 5);
  TCmdLine::TSwitchChars onlyDash;
  onlyDash.set('-');
  // With "-" as the sole switch character "/b" keeps its slash, while "c=d" is still divided at
  // the "=".
  cmd.SetSwitchChars(onlyDash);
  EXPECT_EQ(cmd.Entries(), (QStringList{"a", "/b", "c", "d"}));  // the hand-added entry is gone
  EXPECT_EQ(cmd.SwitchChars(), onlyDash);
}

// The child checks what it was started with and answers by its exit code.
FENWIX_CHILD_ROLE(cmdline_of_process) {
  const TCmdLine cmd;
  // The whole list is compared, so a missing, split or surplus argument makes the child answer 1.
  const QStringList expected{"ptype", "data", "manager_fl", "/tmp/x list", "Multi"};
  return cmd.Entries() == expected ? 0 : 1;
}

TEST(CmdLine, ParsesTheArgumentsOfItsProcess) {
  // The blank lies inside a single argument and must reach the child without splitting it.
  auto child = fenwix::test::StartChild("cmdline_of_process", {"/ptype=data", "manager_fl=/tmp/x list", "-Multi"});
  EXPECT_EQ(child.Wait(), 0);
}
