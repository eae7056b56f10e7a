#pragma once
// Encoder settings given as name=value lines ("ab=160000") applied to an FFmpeg object.

#include <QString>
#include <QStringList>

#include "media/ff/AvEntries.h"

// The first option of the table that is not a named constant, whose flags masked with
// mask equal flags, whose name is name and, when unit is given, whose unit is unit.
const AVOption* FindAvOption(const AVOption* table, const QString& name, const char* unit, int mask, int flags);
// Sets every line whose name is an option of the object's class; answers how many were
// set. Lines without "=" and names the class lacks are skipped.
int ApplyAvOptions(void* object, const QStringList& options);
