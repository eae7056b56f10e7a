#include "foundation/controls/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// The part of the title bar that must show on a screen to drag the window.
constexpr int kTitleHeight = 24;
constexpr int kGrip = 48;

}  // namespace

QPoint KeepOnScreen(const QRect& frame, const QList<QRect>& screens) {
  if (screens.isEmpty()) return frame.topLeft();
  const QRect title(frame.left(), frame.top(), frame.width(), std::min(kTitleHeight, frame.height()));
  for (const QRect& screen : screens) {
    const QRect seen = screen.intersected(title);
    if (seen.height() == title.height() && seen.width() >= std::min(kGrip, title.width())) return frame.topLeft();
  }
  // Onto the screen that holds most of it (the primary when none does), within its edges.
  const QRect* best = &screens.front();
  int bestArea = 0;
  for (const QRect& screen : screens) {
    const QRect seen = screen.intersected(frame);
    const int area = seen.isEmpty() ? 0 : seen.width() * seen.height();
    if (area > bestArea) best = &screen, bestArea = area;
  }
  const int x = std::clamp(frame.left(), best->left(), std::max(best->left(), best->right() - frame.width() + 1));
  const int y = std::clamp(frame.top(), best->top(), std::max(best->top(), best->bottom() - frame.height() + 1));
  return {x, y};
}

QList<QRect> AvailableScreens() {
  QList<QRect> screens;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) screens << primary->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != primary) screens << screen->availableGeometry();
  return screens;
}

QPoint CentredOn(const QRect& parentFrame, const QSize& frameSize, const QList<QRect>& screens) {
  const QRect frame(parentFrame.x() + (parentFrame.width() - frameSize.width()) / 2,
                    parentFrame.y() + (parentFrame.height() - frameSize.height()) / 2, frameSize.width(),
                    frameSize.height());
  return KeepOnScreen(frame, screens);
}

void PlaceCentred(QWidget& dialog) {
  dialog.ensurePolished();
  // As showing does: adjusted again on each show, unless the code chose a size.
  if (!dialog.testAttribute(Qt::WA_Resized)) {
    dialog.adjustSize();
    dialog.setAttribute(Qt::WA_Resized, false);
  }
  const QList<QRect> screens = AvailableScreens();
  const QWidget* parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
  const QRect over = parent && parent->isVisible() ? parent->frameGeometry()
                     : screens.isEmpty()           ? QRect()
                                                   : screens.front();
  // The dialog's own frame is not known before it is shown: its client area stands in.
  dialog.move(CentredOn(over, dialog.size(), screens));
}
