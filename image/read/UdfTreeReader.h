#pragma once
// The UDF folder hierarchy read back into the imported tree, from the root ICB that the
// file-set descriptor of the scan gives. Blocks go through the logical volume's
// partition maps, so a metadata partition (2.50/2.60) reads like a physical one. The
// walk has a depth limit and reads each folder's entry once.

#include "image/read/FsDescriptorScan.h"
#include "image/read/FsReadState.h"
#include "image/read/ImportedTree.h"

// True when every folder could be read; what was read stays in root either way.
bool ReadUdfRootDir(TFsReadState& state, const TScannedUdfVolume& udf, TImportedDir& root);
