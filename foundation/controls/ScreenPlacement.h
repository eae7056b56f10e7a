#pragma once
// Where a window goes back to: the frame position it was saved at, moved onto a screen
// when that place is on none of the screens there are now (a screen gone, a run on
// another display), so that its title bar can always be reached.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// frame: the window's frame at its saved place; screens: their available areas, the
// primary first. The frame's new top-left corner.
QPoint KeepOnScreen(const QRect& frame, const QList<QRect>& screens);

// The available areas of the screens there are now, the primary first.
QList<QRect> AvailableScreens();

// Where a dialog's frame of frameSize goes: centred on its parent's frame, then onto a
// screen as KeepOnScreen puts it. The frame's top-left corner.
QPoint CentredOn(const QRect& parentFrame, const QSize& frameSize, const QList<QRect>& screens);

// Places a window that is not shown yet centred on its parent window (on the primary
// screen without one), on a screen; the window manager is told before it maps it. A size
// the window was given is kept; otherwise it takes the size its layout asks for.
void PlaceCentred(QWidget& dialog);
