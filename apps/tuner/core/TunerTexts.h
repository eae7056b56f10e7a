#pragma once
// The texts Tuner translates in code (LocaliseText), registered with its localiser
// when it starts so that a translation file can translate them.

#include <QStringList>

QStringList TunerInCodeTexts();

// The lines of the media statistics page's explanation.
QStringList MediaStatsManifesto();
