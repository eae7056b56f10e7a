/*
 * Turns a kernel's published properties into "Class.Prop=value" lines and back. Both directions
 * walk the virtual Properties list, so a subclass only has to describe its parameters.
 */
#include "picture/scale/QelKernelBase.h"

#include <charconv>

QString KernelValueText(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return QString::fromLatin1(text, int(end - text));
}

QStringList TQelKernelBase::Parameters() const {
  QStringList list;
  const QString prefix = QString::fromLatin1(ClassName()) + '.';
  for (const TProperty& p : Properties()) list << prefix + p.name + '=' + KernelValueText(p.get(*this));
  return list;
}

void TQelKernelBase::SetParameters(const QStringList* list) {
  if (!list) return;
  const QString prefix = QString::fromLatin1(ClassName()) + '.';
  for (const TProperty& p : Properties()) {
    const QString key = prefix + p.name;
    for (const QString& line : *list) {
      const qsizetype eq = line.indexOf('=');
      if (eq < 0 || line.left(eq) != key) continue;
      const QByteArray text = line.mid(eq + 1).trimmed().toLatin1();
      if (text.isEmpty()) break;
      float value = 0;
      // from_chars ignores the locale and stops at the first unusable character, so the end is
      // checked too: "1.5x" is rejected. The first line with the key decides, even when rejected.
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec == std::errc() && end == text.data() + text.size()) p.set(*this, value);
      break;
    }
  }
}
