#include "foundation/system/CmdLine.h"

#include <QFile>

#include "foundation/system/TextHelpers.h"

namespace {

QStringList ProcessArguments() {
  QFile file(QStringLiteral("/proc/self/cmdline"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QList<QByteArray> parts = file.readAll().split('\0');
  QStringList arguments;
  // The last part is the empty text after the final NUL.
  for (qsizetype i = 1; i + 1 < parts.size(); ++i) arguments << QString::fromLocal8Bit(parts.at(i));
  return arguments;
}

// A plain argument such as "/home/a/p.fxp" is a path, not a switch: switch names
// never hold a "/".
bool IsAbsolutePath(const QString& entry) {
  return entry.startsWith(QLatin1Char('/')) && entry.indexOf(QLatin1Char('/'), 1) > 0;
}

}  // namespace

TCmdLine::TCmdLine() : TCmdLine(ProcessArguments()) {}

TCmdLine::TCmdLine(const QStringList& arguments) : arguments_(arguments), switchChars_(DefaultSwitchChars()) {
  Parse();
}

TCmdLine TCmdLine::FromCommandText(const QString& commandText) { return TCmdLine(SplitCommandText(commandText)); }

QStringList TCmdLine::SplitCommandText(const QString& text) {
  QStringList arguments;
  const qsizetype n = text.size();
  const auto separates = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
  qsizetype i = 0;
  for (;;) {
    // Blanks and empty quote pairs where an argument would begin are skipped.
    for (;;) {
      while (i < n && separates(text.at(i))) ++i;
      if (i + 1 < n && text.at(i) == QLatin1Char('"') && text.at(i + 1) == QLatin1Char('"')) {
        i += 2;
      } else {
        break;
      }
    }
    if (i >= n) break;
    QString argument;
    while (i < n && !separates(text.at(i))) {
      if (text.at(i) == QLatin1Char('"')) {
        ++i;
        while (i < n && text.at(i) != QLatin1Char('"')) argument += text.at(i++);
        if (i < n) ++i;  // the closing quote
      } else {
        argument += text.at(i++);
      }
    }
    arguments << argument;
  }
  return arguments;
}

TCmdLine::TSwitchChars TCmdLine::DefaultSwitchChars() {
  TSwitchChars chars;
  chars.set('-');
  chars.set('/');
  chars.set('=');
  return chars;
}

void TCmdLine::SetSwitchChars(const TSwitchChars& chars) {
  switchChars_ = chars;
  Parse();
}

void TCmdLine::SetValueSwitches(const QStringList& names) {
  valueSwitches_ = names;
  Parse();
}

bool TCmdLine::TakesValue(const QString& name) const {
  QString bare = name;
  const char16_t first = bare.isEmpty() ? 0 : bare.at(0).unicode();
  if (first != 0 && first < 256 && switchChars_.test(first)) bare.remove(0, 1);
  return valueSwitches_.contains(bare, Qt::CaseInsensitive);
}

void TCmdLine::Parse() {
  entries_.clear();
  // First pass: drop empty arguments and split name=value at the first "=". The
  // argument after a switch that takes a value is its value, even when empty.
  bool valueExpected = false;
  for (const QString& argument : arguments_) {
    const QString text = TrimControls(argument);
    if (valueExpected) {
      entries_.push_back({text, true});
      valueExpected = false;
      continue;
    }
    if (text.isEmpty()) continue;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq >= 1) {
      entries_.push_back({text.left(eq), false});
      entries_.push_back({text.mid(eq + 1), true});
    } else {
      entries_.push_back({text, false});
      valueExpected = !IsAbsolutePath(text) && TakesValue(text);
    }
  }
  // Second pass: one switch character off each switch name. Values keep their text
  // whole (an absolute path keeps its "/", "-5" stays negative).
  for (Entry& entry : entries_) {
    entry.text = TrimControls(entry.text);
    if (entry.isValue || entry.text.isEmpty() || IsAbsolutePath(entry.text)) continue;
    const char16_t first = entry.text.at(0).unicode();
    if (first < 256 && switchChars_.test(first)) entry.text.remove(0, 1);
  }
}

int TCmdLine::FindSwitchIndex(const QString& aSwitch) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].isValue && entries_[i].text.compare(aSwitch, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool TCmdLine::FindSwitch(const QString& aSwitch) const { return FindSwitchIndex(aSwitch) >= 0; }

QString TCmdLine::GetSwitchParam(const QString& aSwitch) const {
  const int index = FindSwitchIndex(aSwitch);
  if (index < 0 || index + 1 >= Count()) return {};
  return entries_[static_cast<size_t>(index) + 1].text;
}

QStringList TCmdLine::Entries() const {
  QStringList list;
  for (const Entry& entry : entries_) list << entry.text;
  return list;
}

void TCmdLine::Add(const QString& text) { entries_.push_back({text, false}); }
