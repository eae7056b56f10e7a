#pragma once
// What the project's two item models show alike for an entry.

#include <QMimeData>
#include <QModelIndexList>
#include <QVariant>
#include <memory>

class TManagerBaseEntry;

// The drag format of entries moved inside the project; the drop reads the source
// view's selection.
inline constexpr char kProjectEntriesMimeType[] = "application/x-fenwix-project-entries";

// Selectable and droppable; draggable and (in the name column) editable unless the
// entry is read-only or from a previous session.
Qt::ItemFlags ProjectEntryFlags(const TManagerBaseEntry& entry, bool nameColumn);
// The dark grey of read-only entries; none for the others.
QVariant ProjectEntryForeground(const TManagerBaseEntry& entry);
// A drag of the entries at indexes, or none when no index is given.
QMimeData* ProjectEntriesMimeData(const QModelIndexList& indexes);
