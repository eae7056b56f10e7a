#pragma once
// Dotted property paths ("Font.Name") and the writing of a catalogue entry's text
// into its component.

#include <QObject>
#include <QString>

#include "foundation/controls/PropValueText.h"
#include "foundation/controls/PublishedProps.h"

class Tin_comp_string;

// Each part of path but the last names an object property; a last part "text" on a
// list means the whole list.
bool GetPropPathText(QObject* object, const QString& path, QString& text);
bool SetPropPathText(QObject* object, const QString& path, const QString& text);
bool IsPublishedPropPath(QObject* object, const QString& path);
// The same below one object property (a font).
bool SetSubPropPathText(const TPublishedProp& objectProp, const QString& path, const QString& text);
bool GetSubPropPathText(const TPublishedProp& objectProp, const QString& path, QString& text);

// Writes text into the entry's bound component; true on success.
bool ApplyText(Tin_comp_string& entry, const QString& text);
