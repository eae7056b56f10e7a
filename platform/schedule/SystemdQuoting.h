#pragma once
// Values written into systemd unit files. A word of ExecStart= is double-quoted with
// C-style escapes, and "%" (specifiers) and "$" (variables) doubled, so no value of a
// task (a path with blanks, quotes or a newline) can add a word, a line or a setting.

#include <QString>
#include <QStringList>

namespace fenwix::platform::schedule {

QString SystemdQuotedWord(const QString& word);
// The command line of ExecStart=: every word quoted. systemd expands no variable in
// the program's path and refuses one holding quotes, backslashes or control
// characters: such a path gives an empty text.
QString SystemdCommandLine(const QString& program, const QStringList& arguments);

}  // namespace fenwix::platform::schedule
