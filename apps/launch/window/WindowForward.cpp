#include "apps/launch/window/WindowForward.h"

#include <QWidget>

void BringWindowForward(QWidget* window) {
  if (!window) return;
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}
