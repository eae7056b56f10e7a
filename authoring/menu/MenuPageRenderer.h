#pragma once
// A preview picture of a menu page: its blocks' pictures and captions in their order,
// videos as a frame with their file name, and the outline of each button. Needs a
// QGuiApplication for the fonts.

#include <QImage>
#include <QString>

class TMenu_Scene;

class TMenuPageRenderer {
 public:
  // The page at render size (its design size when none is set); a null image with
  // Error() set when the page has no size.
  QImage Render(const TMenu_Scene& page);
  const QString& Error() const { return FError; }

 private:
  QString FError;
};
