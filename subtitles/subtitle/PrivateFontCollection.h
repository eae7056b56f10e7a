#pragma once
// The process's private fonts: the font files that styles name, registered with Qt's
// font database. fontconfig already knows the system's fonts, so only style files are
// added. LoadPrivateFonts makes the collection at start; until then font files of
// styles are not registered.

#include <QFont>
#include <QString>

#include "dvd/subtitlestyle/SubtitleFont.h"

// Creates the collection once; later calls do nothing. Needs a QGuiApplication.
void LoadPrivateFonts();
bool PrivateFontCollectionExists();

// The Qt font of a style's font: family, point size, and the style bits.
QFont CreateGdipFont(const TFont& font);
