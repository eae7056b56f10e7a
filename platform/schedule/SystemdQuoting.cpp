#include "platform/schedule/SystemdQuoting.h"

namespace fenwix::platform::schedule {

QString SystemdQuotedWord(const QString& word) {
  QString out = QStringLiteral("\"");
  for (const QChar c : word) {
    switch (c.unicode()) {
      case '\\': out += QStringLiteral("\\\\"); break;
      case '"': out += QStringLiteral("\\\""); break;
      case '\n': out += QStringLiteral("\\n"); break;
      case '\r': out += QStringLiteral("\\r"); break;
      case '\t': out += QStringLiteral("\\t"); break;
      case '%': out += QStringLiteral("%%"); break;
      case '$': out += QStringLiteral("$$"); break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
          out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  return out + QLatin1Char('"');
}

QString SystemdCommandLine(const QString& program, const QStringList& arguments) {
  for (const QChar c : program)
    if (c == u'"' || c == u'\'' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
  QString line = SystemdQuotedWord(program).replace(QStringLiteral("$$"), QStringLiteral("$"));
  for (const QString& a : arguments) line += QLatin1Char(' ') + SystemdQuotedWord(a);
  return line;
}

}  // namespace fenwix::platform::schedule
