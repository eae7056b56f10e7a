#pragma once
// Reading the file system of a previous session or an ISO image: the descriptor scan,
// then the UDF hierarchy when a UDF file set was found, else the Joliet path table,
// else the ISO one. This is what the image tree's ReadFileSystem and ReadIso run; the
// tree then merges the result into its folders (ImportMerge.h).

#include <QString>
#include <QStringList>

#include "image/read/FsDescriptorScan.h"
#include "image/read/FsReadState.h"
#include "image/read/ImportedTree.h"

enum class TFsReadKind { None, Udf, Joliet, Iso };

struct TFileSystemReadResult {
  TPrecedentSessionScan Scan;  // for PrecedentSessionVolume
  bool HasPrecedentSession = false;
  TFsReadKind Kind = TFsReadKind::None;
  TImportedDir Root;
  QStringList Log;  // what could not be read, for the tree's log at LK_WARNING
};

// False when no file system was found or its folders could not all be read; a partial
// tree is kept in result.Root. Raises nothing for any content of the medium.
bool ReadFileSystem(TSectorSource& s, std::uint32_t sessionStartLba, const TFsReadOptions& options,
                    TFileSystemReadResult& result);
