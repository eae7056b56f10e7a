#pragma once
// Whether a file name is one of a DVD-Video volume's own files.

#include <QString>

// Looks at the text after the last "/" or "\": true for "VIDEO_TS" or "VTS_nn_n"
// followed by ".VOB", ".IFO" or ".BUP", compared exactly in upper case.
bool IsDvdVideoFileName(const QString& name);
