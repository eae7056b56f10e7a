#include "foundation/system/CodePages.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <iconv.h>

namespace {

struct KnownCodePage {
  int number;
  const char* iconvName;
  const char* description;
};

// The Windows code-page numbers, with the name the system's converter knows them by.
constexpr KnownCodePage kKnown[] = {
    {37, "CP037", "IBM EBCDIC - U.S./Canada"},
    {437, "CP437", "OEM - United States"},
    {500, "CP500", "IBM EBCDIC - International"},
    {708, "ISO-8859-6", "Arabic - ASMO"},
    {737, "CP737", "OEM - Greek 437G"},
    {775, "CP775", "OEM - Baltic"},
    {850, "CP850", "OEM - Multilingual Latin I"},
    {852, "CP852", "OEM - Latin II"},
    {855, "CP855", "OEM - Cyrillic"},
    {857, "CP857", "OEM - Turkish"},
    {858, "CP858", "OEM - Multilingual Latin I + Euro"},
    {860, "CP860", "OEM - Portuguese"},
    {861, "CP861", "OEM - Icelandic"},
    {862, "CP862", "OEM - Hebrew"},
    {863, "CP863", "OEM - Canadian French"},
    {864, "CP864", "OEM - Arabic"},
    {865, "CP865", "OEM - Nordic"},
    {866, "CP866", "OEM - Russian"},
    {869, "CP869", "OEM - Modern Greek"},
    {874, "CP874", "ANSI/OEM - Thai"},
    {875, "CP875", "IBM EBCDIC - Modern Greek"},
    {932, "CP932", "ANSI/OEM - Japanese Shift-JIS"},
    {936, "CP936", "ANSI/OEM - Simplified Chinese GBK"},
    {949, "CP949", "ANSI/OEM - Korean"},
    {950, "CP950", "ANSI/OEM - Traditional Chinese Big5"},
    {1026, "CP1026", "IBM EBCDIC - Turkish (Latin-5)"},
    {1250, "CP1250", "ANSI - Central Europe"},
    {1251, "CP1251", "ANSI - Cyrillic"},
    {1252, "CP1252", "ANSI - Latin I"},
    {1253, "CP1253", "ANSI - Greek"},
    {1254, "CP1254", "ANSI - Turkish"},
    {1255, "CP1255", "ANSI - Hebrew"},
    {1256, "CP1256", "ANSI - Arabic"},
    {1257, "CP1257", "ANSI - Baltic"},
    {1258, "CP1258", "ANSI/OEM - Viet Nam"},
    {1361, "JOHAB", "Korean - Johab"},
    {10000, "MACINTOSH", "MAC - Roman"},
    {10007, "MAC-CYRILLIC", "MAC - Cyrillic"},
    {20127, "ASCII", "US-ASCII"},
    {20866, "KOI8-R", "Russian - KOI8-R"},
    {20932, "EUC-JP", "JIS X 0208-1990 & 0212-1990"},
    {21866, "KOI8-U", "Ukrainian - KOI8-U"},
    {28591, "ISO-8859-1", "ISO 8859-1 Latin I"},
    {28592, "ISO-8859-2", "ISO 8859-2 Central Europe"},
    {28593, "ISO-8859-3", "ISO 8859-3 Latin 3"},
    {28594, "ISO-8859-4", "ISO 8859-4 Baltic"},
    {28595, "ISO-8859-5", "ISO 8859-5 Cyrillic"},
    {28596, "ISO-8859-6", "ISO 8859-6 Arabic"},
    {28597, "ISO-8859-7", "ISO 8859-7 Greek"},
    {28598, "ISO-8859-8", "ISO 8859-8 Hebrew: Visual Ordering"},
    {28599, "ISO-8859-9", "ISO 8859-9 Latin 5"},
    {28603, "ISO-8859-13", "ISO 8859-13 Latin 7"},
    {28605, "ISO-8859-15", "ISO 8859-15 Latin 9"},
    {51949, "EUC-KR", "EUC - Korean"},
    {54936, "GB18030", "GB18030 Simplified Chinese"},
    {65000, "UTF-7", "Unicode (UTF-7)"},
    {65001, "UTF-8", "Unicode (UTF-8)"},
};

bool ConverterOffers(const char* name) {
  const iconv_t cd = ::iconv_open("UTF-16LE", name);
  if (reinterpret_cast<std::intptr_t>(cd) == -1) return false;
  ::iconv_close(cd);
  return true;
}

std::vector<TCodePageEntry> Build() {
  std::vector<TCodePageEntry> list;
  const auto add = [&](const QString& text, int number) {
    // Sorted by text without regard to case; a text already present is not added again.
    const auto less = [](const TCodePageEntry& e, const QString& t) {
      return e.text.compare(t, Qt::CaseInsensitive) < 0;
    };
    auto at = std::lower_bound(list.begin(), list.end(), text, less);
    if (at != list.end() && at->text.compare(text, Qt::CaseInsensitive) == 0) return;
    list.insert(at, TCodePageEntry{text, number});
  };
  for (const KnownCodePage& page : kKnown) {
    if (!ConverterOffers(page.iconvName)) continue;
    add(QStringLiteral("%1 (%2)").arg(page.number, 5, 10, QLatin1Char('0')).arg(QLatin1String(page.description)),
        page.number);
  }
  add(QStringLiteral("00000 (No code page)"), 0);
  return list;
}

}  // namespace

const std::vector<TCodePageEntry>& InstalledCodePages() {
  static const std::vector<TCodePageEntry> list = Build();
  return list;
}

int FindInstalledCodePage(int number) {
  const auto& list = InstalledCodePages();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].number == number) return static_cast<int>(i);
  }
  return -1;
}
