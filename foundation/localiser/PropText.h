#pragma once
// Dotted property paths ("Font.Name") and the writing of a catalogue entry's text
// into its component.

#include <QObject>
#include <QString>
#include <vector>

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

// The same over a list of properties (a collection item's).
bool GetPropListPathText(const std::vector<TPublishedProp>& props, const QString& path, QString& text);
// Sets "path=value" pieces joined by "|" on item index of a collection; the result
// of the last piece, false for an index outside the collection.
bool SetCollectionProp(const TPublishedProp& collection, int index, const QString& text);

// Writes text into the entry's bound component; true on success.
bool ApplyText(Tin_comp_string& entry, const QString& text);
