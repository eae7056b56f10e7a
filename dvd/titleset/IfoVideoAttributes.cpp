#include "dvd/titleset/IfoVideoAttributes.h"

void TIFOVideoAttributes::SetBits(int64_t byte, int shift, int width, int v) {
  const int mask = ((1 << width) - 1) << shift;
  SetByte(byte, static_cast<uint8_t>((GetByte(byte) & ~mask) | ((v << shift) & mask)));
}

int TIFOVideoAttributes::Width() const {
  if (Standard() > 1) return 0;
  static constexpr int kWidth[4] = {720, 704, 352, 352};
  return kWidth[Resolution()];
}

int TIFOVideoAttributes::Height() const {
  switch (Standard()) {
    case 0: return Resolution() == 3 ? 240 : 480;
    case 1: return Resolution() == 3 ? 288 : 576;
    default: return 0;
  }
}

QString TIFOVideoAttributes::AspectRatioAsString() const {
  static const char* const kText[4] = {"4:3", "not specified", "reserved", "16:9"};
  return QString::fromLatin1(kText[AspectRatio()]);
}

QString TIFOVideoAttributes::StandardAsString() const {
  switch (Standard()) {
    case 0: return QStringLiteral("NTSC");
    case 1: return QStringLiteral("PAL");
    default: return {};
  }
}

QString TIFOVideoAttributes::CodingModeAsString() const {
  switch (CodingMode()) {
    case 0: return QStringLiteral("Mpeg-1");
    case 1: return QStringLiteral("Mpeg-2");
    default: return {};
  }
}

QString TIFOVideoAttributes::FilmAsString() const { return Film() ? QStringLiteral("Film") : QStringLiteral("Camera"); }
QString TIFOVideoAttributes::LetterBoxedAsString() const {
  return LetterBoxed() ? QStringLiteral("Top and bottom cropped") : QString();
}
QString TIFOVideoAttributes::CBRAsString() const { return CBR() ? QStringLiteral("CBR") : QStringLiteral("VBR"); }

QString TIFOVideoAttributes::ResolutionAsString() const {
  return QStringLiteral("%1x%2 (%3)").arg(Width()).arg(Height()).arg(StandardAsString());
}
