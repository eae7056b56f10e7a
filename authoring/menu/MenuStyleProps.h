#pragma once
// The text styles of a template as template-file values: every published property of a
// style in its order, the font as its four parts.

#include <QString>
#include <utility>
#include <vector>

class TTypeSettingEntry;

std::vector<std::pair<QString, QString>> StyleValues(const TTypeSettingEntry& style);
// False for an unknown name or a text that is no value of the property.
bool SetStyleValue(TTypeSettingEntry& style, const QString& name, const QString& text);
