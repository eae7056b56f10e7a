#pragma once
// The object tree in a template file: an object's published values are the section
// named by its path below the root, a sub-object's section is its parent's path and
// its property name, a collection writes its "Count" and its items as "Item0", "Item1",
// .... Collections are emptied before their items are read.

#include <QSet>
#include <QString>

#include "authoring/menu/HbtIniFile.h"

class TPersistent;

namespace menu_storage {

constexpr int kMaxItemsPerCollection = 10000;
constexpr int kMaxObjects = 200000;

void Write(THbtIniFile& file, const TPersistent& obj, const QString& path);

// False with error set (naming the file and the line) when a value cannot be read.
// Sub-objects whose property name is in skip are left as they are.
bool Read(const THbtIniFile& file, TPersistent& obj, const QString& path, const QSet<QString>& skip, QString& error);

}  // namespace menu_storage
