#pragma once
// The records of a file system read from a disc or image, checked before they join a
// new session: a file whose extents lie outside the sectors the source holds, or an
// entry whose name cannot be a name on the new disc ("", ".", "..", or one holding a
// path separator or NUL), is left out with a line naming it in the log. Nothing is
// shortened or moved silently.

#include <QStringList>
#include <cstdint>

#include "image/read/ImportedTree.h"

// endLba: the first sector past the recorded area; 0 when it is not known (extents are
// then not checked). keepOutOfBound keeps files outside it (rfs_StoreOutOfBound).
void DropUnusableRecords(TImportedDir& root, std::uint64_t endLba, bool keepOutOfBound, QStringList& log);
