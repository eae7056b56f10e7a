#pragma once
// The command line as a flat list of entries in which switches and their values are
// looked up by name. A parameter name=value becomes two entries split at the first
// "="; one switch character ("-", "/", "=" by default) is removed from a switch name;
// values keep their text whole (so "/datafl=/home/a/list" gives "/home/a/list"), and a
// plain argument that is an absolute path ("/home/a/p", a "/" after the first
// character) keeps its "/". The argument after a switch that takes a value (see
// SetValueSwitches) is that switch's value, whatever it looks like: "-fl /list.txt"
// gives "fl" and "/list.txt". Lookups compare names without regard to case and never
// match an entry that is a value.

#include <QString>
#include <QStringList>
#include <bitset>
#include <vector>

class TCmdLine {
 public:
  using TSwitchChars = std::bitset<256>;

  // Parses this process's arguments (the program itself left out).
  TCmdLine();
  // Parses the given arguments, already split.
  explicit TCmdLine(const QStringList& arguments);
  // Splits a Windows-style command string (the program name excluded) the way the
  // run time does: blanks and control characters separate, double quotes group and
  // are dropped, a "" where an argument would begin is skipped, no escape character.
  static TCmdLine FromCommandText(const QString& commandText);
  static QStringList SplitCommandText(const QString& commandText);

  static TSwitchChars DefaultSwitchChars();

  bool FindSwitch(const QString& aSwitch) const;
  int FindSwitchIndex(const QString& aSwitch) const;
  // The entry after the first switch equal to aSwitch; empty when none or it is last.
  QString GetSwitchParam(const QString& aSwitch) const;

  const TSwitchChars& SwitchChars() const { return switchChars_; }
  // Replaces the set and parses the arguments again (hand-added entries are lost).
  void SetSwitchChars(const TSwitchChars& chars);
  // The switches (names without their switch character) whose value may be given as
  // the next argument; parses the arguments again (hand-added entries are lost).
  void SetValueSwitches(const QStringList& names);
  const QStringList& ValueSwitches() const { return valueSwitches_; }

  int Count() const { return static_cast<int>(entries_.size()); }
  const QString& Strings(int index) const { return entries_.at(index).text; }
  // True for an entry that is a value: of name=value, or the argument after a
  // switch that takes a value.
  bool IsValue(int index) const { return entries_.at(index).isValue; }
  QStringList Entries() const;
  // Appends an entry by hand (taken as a switch name or a plain argument).
  void Add(const QString& text);

 private:
  struct Entry {
    QString text;
    bool isValue = false;
  };
  void Parse();
  bool TakesValue(const QString& name) const;

  QStringList arguments_;
  TSwitchChars switchChars_;
  QStringList valueSwitches_;
  std::vector<Entry> entries_;
};
