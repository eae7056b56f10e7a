#include "dvd/subtitlestyle/SubtitleFont.h"

#include <atomic>
#include <cmath>

namespace {

// a × b / c rounded half away from zero, as the font record's size conversion does.
int MulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

}  // namespace

int TFont::Size() const { return -MulDiv(Height, 72, kPixelsPerInch); }

void TFont::SetSize(int points) { Height = -MulDiv(points, kPixelsPerInch, 72); }

namespace {
std::atomic<TPrivateFontAdder> g_adder{nullptr};
}

void SetPrivateFontAdder(TPrivateFontAdder adder) { g_adder = adder; }

bool AddPrivateFontFile(const QString& path) {
  const TPrivateFontAdder adder = g_adder;
  return adder && adder(path);
}
