#include "foundation/controls/QelStackedProgressBar.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

QRgb QelColorToRgb(TQelColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TQelStackedProgressBarSection::TQelStackedProgressBarSection(TQelStackedProgressBarSections& owner) : FOwner(owner) {}

void TQelStackedProgressBarSection::SetGradientColor(TQelColor v) {
  FGradientColor = v;
  FOwner.Changed();
}

void TQelStackedProgressBarSection::SetGradientColorTo(TQelColor v) {
  FGradientColorTo = v;
  FOwner.Changed();
}

void TQelStackedProgressBarSection::SetLength(std::int64_t v) {
  FLength = v;
  FOwner.Changed();
}

TQelStackedProgressBarSections::TQelStackedProgressBarSections()
    : FRandom(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch())) {}

TQelColor TQelStackedProgressBarSections::RandomColor(int low, int high) {
  const auto channel = [&] { return static_cast<TQelColor>(FRandom.bounded(low, high + 1)); };
  const TQelColor r = channel(), g = channel(), b = channel();
  return r | (g << 8) | (b << 16);
}

TQelStackedProgressBarSection& TQelStackedProgressBarSections::Add() {
  auto section = std::make_unique<TQelStackedProgressBarSection>(*this);
  section->FGradientColor = RandomColor(0, 127);
  section->FGradientColorTo = RandomColor(128, 255);
  FItems.push_back(std::move(section));
  Changed();
  return *FItems.back();
}

void TQelStackedProgressBarSections::Clear() {
  FItems.clear();
  Changed();
}

std::int64_t TQelStackedProgressBarSections::Start(int i) const {
  std::int64_t start = 0;
  for (int k = 0; k < i && k < Count(); ++k) start += Items(k).Length();
  return start;
}

void TQelStackedProgressBarSections::Changed() const {
  if (FOnItemChanged) FOnItemChanged();
}

TQelStackedProgressBar::TQelStackedProgressBar(QWidget* parent) : QWidget(parent) {
  resize(200, 40);
  FSections.FOnItemChanged = [this] { update(); };
}

namespace {

QRgb Mix(QRgb from, QRgb to, double t) {
  const auto channel = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return qRgb(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)), channel(qBlue(from), qBlue(to)));
}

// A vertical gradient over columns [x0, x1) and rows [y0, y0 + h): from at the top row,
// to at the bottom row.
void FillGradient(QImage& img, int x0, int x1, int y0, int h, TQelColor from, TQelColor to) {
  x0 = std::clamp(x0, 0, img.width());
  x1 = std::clamp(x1, 0, img.width());
  const QRgb a = QelColorToRgb(from), b = QelColorToRgb(to);
  for (int y = 0; y < h; ++y) {
    if (y0 + y >= img.height()) break;
    const QRgb c = Mix(a, b, h > 1 ? static_cast<double>(y) / (h - 1) : 0.0);
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y0 + y));
    std::fill(line + x0, line + std::max(x0, x1), c);
  }
}

void DrawFrame(QImage& img, QRgb c) {
  const int w = img.width(), h = img.height();
  for (int x = 0; x < w; ++x) {
    img.setPixel(x, 0, c);
    img.setPixel(x, h - 1, c);
  }
  for (int y = 0; y < h; ++y) {
    img.setPixel(0, y, c);
    img.setPixel(w - 1, y, c);
  }
}

}  // namespace

QImage TQelStackedProgressBar::RenderBar(int width, int height) const {
  QImage bar(width, height, QImage::Format_ARGB32);
  bar.fill(Qt::transparent);
  const int c = height / 2;
  const int count = FSections.Count();
  if (count > 0 && FSections.Start(count) >= FMax) {
    FillGradient(bar, 0, width, 0, c, FOverloadColorTo, FOverloadColor);
    FillGradient(bar, 0, width, c, c, FOverloadColor, FOverloadColorTo);
  } else {
    int x = 0;
    for (int i = 0; i < count; ++i) {
      const auto& s = FSections.Items(i);
      // A Max of 0 or below leaves no room for a section.
      const double share = FMax > 0 ? static_cast<double>(s.Length()) / static_cast<double>(FMax) : 0.0;
      const int w = std::clamp(static_cast<long>(std::nearbyint(share * width)), 0L, static_cast<long>(width - x));
      FillGradient(bar, x, x + w, 0, c, s.GradientColor(), s.GradientColorTo());
      FillGradient(bar, x, x + w, c, c, s.GradientColorTo(), s.GradientColor());
      x += w;
    }
    FillGradient(bar, x, width, 0, c, FBackgroundColorTo, FBackgroundColor);
    FillGradient(bar, x, width, c, c, FBackgroundColor, FBackgroundColorTo);
  }
  if (FBorderColor != QEL_COLOR_NONE && width > 0 && height > 0) DrawFrame(bar, QelColorToRgb(FBorderColor));
  return bar;
}

int TQelStackedProgressBar::ReflectionRowOpacity(int i) const {
  const int n = FReflectionSize;
  if (i < 0 || i >= n) return 0;
  const double t = static_cast<double>(i) / n;
  const long v = std::lround((1.0 - t) * FReflectionOpacityStart + t * FReflectionOpacityEnd);
  return static_cast<int>(std::clamp(v, 0L, 255L));
}

QImage TQelStackedProgressBar::RenderReflection(const QImage& bar) const {
  QImage mirror = bar.mirrored(false, true);
  for (int i = 0; i < mirror.height(); ++i) {
    const int opacity = ReflectionRowOpacity(i);
    auto* line = reinterpret_cast<QRgb*>(mirror.scanLine(i));
    for (int x = 0; x < mirror.width(); ++x) {
      const int alpha = static_cast<int>(std::lround(opacity / 255.0 * qAlpha(line[x])));
      line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
    }
  }
  return mirror;
}

QImage TQelStackedProgressBar::Render() const {
  const int w = width();
  const int r = FReflection ? FReflectionSize + FReflectionAxis : 0;
  const int b = std::max(0, height() - r);
  QImage out(w, height(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  if (w <= 0 || b <= 0) return out;
  const QImage bar = RenderBar(w, b);
  QPainter p(&out);
  if (FReflection) p.drawImage(0, b + FReflectionAxis, RenderReflection(bar));
  p.drawImage(0, 0, bar);
  if (!FCaption.isEmpty()) {
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, w, b), Qt::AlignHCenter | Qt::AlignTop, FCaption);
  }
  return out;
}

void TQelStackedProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

void TQelStackedProgressBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) update();
  QWidget::changeEvent(event);
}
