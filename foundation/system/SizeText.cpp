#include "foundation/system/SizeText.h"

#include "foundation/system/Format.h"

namespace {
const QString kSizeWords[] = {QStringLiteral("b."), QStringLiteral("Kb."), QStringLiteral("Mb."), QStringLiteral("Gb."),
                              QStringLiteral("Tb.")};
}

QString FormatByteSize(int64_t bytes) {
  // Signed, so that a negative size reads as one rather than as a huge unsigned number.
  if (bytes < 1024) return Format(QStringLiteral("%-4d %s"), {static_cast<long long>(bytes), kSizeWords[0]});
  double d = static_cast<double>(bytes) / 1024;
  int word = 1;
  while (d >= 1024 && word < 4) {
    d /= 1024;
    ++word;
  }
  if (d < 1000) return Format(QStringLiteral("%.2f %s"), {d, kSizeWords[word]});
  return Format(QStringLiteral("%u %s"), {static_cast<unsigned long long>(d), kSizeWords[word]});
}

QString FormatMegabytes(int64_t bytes) {
  const double d = static_cast<double>(bytes) / 1048576;
  if (bytes < 1048576) return Format(QStringLiteral("%1.2g %s"), {d, kSizeWords[2]});
  return Format(QStringLiteral("%u %s"), {static_cast<unsigned long long>(d), kSizeWords[2]});
}
