#include "dvd/titleset/DvdVideoFileName.h"

bool IsDvdVideoFileName(const QString& name) {
  const qsizetype cut = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
  const QStringView n = QStringView(name).mid(cut + 1);
  if (n.size() < 12) return false;
  const auto digit = [&](qsizetype i) { return n[i] >= u'0' && n[i] <= u'9'; };
  const bool base =
      n.startsWith(u"VIDEO_TS") || (n.startsWith(u"VTS_") && digit(4) && digit(5) && n[6] == u'_' && digit(7));
  if (!base || n[8] != u'.') return false;
  const QStringView ext = n.mid(9, 3);
  return ext == u"VOB" || ext == u"IFO" || ext == u"BUP";
}
