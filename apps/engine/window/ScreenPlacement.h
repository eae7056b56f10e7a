#pragma once
// Where a window goes back to: the frame position it was saved at, moved onto a screen
// when that place is on none of the screens there are now (a screen gone, a run on
// another display), so that its title bar can always be reached.

#include <QList>
#include <QPoint>
#include <QRect>

// frame: the window's frame at its saved place; screens: their available areas, the
// primary first. The frame's new top-left corner.
QPoint KeepOnScreen(const QRect& frame, const QList<QRect>& screens);
