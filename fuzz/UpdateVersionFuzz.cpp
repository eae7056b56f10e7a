#include "fuzz/UpdateVersionFuzz.h"

#include <QString>
#include <QStringList>

#include "apps/updater/core/UpdateVersions.h"

int FuzzUpdateVersionFile(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList lines = text.split(u'\n');
  const QString version = ParseWebVersion(lines);
  if (IsPlainVersionText(version)) CompareVersions(QStringLiteral("5.0.0.16"), version);
  CompareVersions(text, version);
  CompareVersions(lines.first(), text);
  return 0;
}
