#pragma once
// Options of FFmpeg objects set from the texts encoder settings use ("ab=160000"):
// tokens with "+"/"-" modes, the option's named constants, default/min/max/none/all,
// and expressions. Values go through av_opt_set_*, never raw offsets.

#include <QString>

#include "media/ff/AvEntries.h"

// True when at least one token was applied; a text whose first token does not
// evaluate leaves the field untouched.
bool SetAvOptionFromText(const AVOption* option, void* object, const QString& text);
// The named constant of that name in the unit; null when the unit is null.
const AVOption* FindAvNamedConstant(void* object, const QString& name, const char* unit);

// The first entry whose key matches (AV_DICT_MATCH_CASE, AV_DICT_IGNORE_SUFFIX).
const AVDictionaryEntry* GetAvMetadataEntry(const AVDictionary* metadata, const QString& key, int flags = 0);
QString GetAvMetadataValue(const AVDictionary* metadata, const QString& key, const QString& fallback = QString(),
                           int flags = 0);
