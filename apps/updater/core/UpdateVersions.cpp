/*
 * Turns the update server's version file into one version text, compares such texts as lists of
 * numbers and computes a file's checksum. ParseWebVersion takes the version and IsPlainVersionText
 * judges whether it may be kept. CompareVersions splits both texts with VersionNumbers before
 * comparing.
 */
#include "apps/updater/core/UpdateVersions.h"

#include <zlib.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <vector>

#include "foundation/system/TextHelpers.h"

namespace {

bool InNumber(QChar c) { return c.isDigit() || c == u' ' || c == u'\t'; }

// Spaces inside a run are dropped, so "5. 1 beta" gives 5 and 1. A run that holds a tab, has no
// digit or exceeds the int range counts as 0.
std::vector<int> VersionNumbers(const QString& text) {
  std::vector<int> numbers;
  qsizetype i = 0;
  while (i < text.size()) {
    if (!InNumber(text[i])) {
      ++i;
      continue;
    }
    QString run;
    while (i < text.size() && InNumber(text[i])) {
      if (text[i] != u' ') run += text[i];
      ++i;
    }
    bool ok = false;
    const int n = run.toInt(&ok);
    numbers.push_back(ok && !run.contains(u'\t') ? n : 0);
  }
  return numbers;
}

}  // namespace

QString ParseWebVersion(const QStringList& lines) {
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq >= 0) {
      const QString hex = line.left(eq).trimmed();
      bool ok = false;
      // A "0x" prefix is refused and gives version 0, like other text that is not hexadecimal.
      const uint v = hex.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? 0 : hex.toUInt(&ok, 16);
      return PackedVersionToText(ok ? v : 0);
    }
    const qsizetype tab = line.indexOf(u'\t');
    QString version = tab >= 1 ? line.left(tab).trimmed() : line;
    if (!version.isEmpty()) return version;
  }
  return {};
}

int CompareVersions(const QString& a, const QString& b) {
  const std::vector<int> x = VersionNumbers(a), y = VersionNumbers(b);
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const int64_t p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) {
      return static_cast<int>(
          std::clamp<int64_t>(p - q, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
  }
  return 0;
}

bool IsPlainVersionText(const QString& text) {
  // The first character must be a digit and "<" is not in the set, so an HTML page sent as the
  // answer does not match.
  static const QRegularExpression plain(QStringLiteral("^[0-9][0-9A-Za-z .\\-]{0,31}$"));
  return plain.match(text).hasMatch();
}

QString FileCrc32Text(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("error");
  // The sum is carried from block to block, so memory use stays at 64 KB whatever the file's size.
  // The bytes "abc" give "$352441C2".
  uLong crc = crc32(0, nullptr, 0);
  QByteArray block(qsizetype{64} * 1024, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(block.data(), block.size());
    if (n < 0) return QStringLiteral("error");
    if (n == 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), static_cast<uInt>(n));
  }
  return QStringLiteral("$%1").arg(static_cast<uint32_t>(crc), 8, 16, QLatin1Char('0')).toUpper();
}
