#pragma once
// ISO 9660 and Joliet folders read back into the imported tree: the L path table gives
// the folders and their numbers, each folder's directory records give its files.
// Multi-extent files (flag bit 7) become one file with one fragment per extent.

#include "image/read/FsDescriptorScan.h"
#include "image/read/FsReadState.h"
#include "image/read/ImportedTree.h"

// True when the path table and every folder's records could be read; what was read
// stays in root either way.
bool ReadLPathTable(TFsReadState& state, const TScannedIsoVolume& volume, bool joliet, TImportedDir& root);

// The name of a file record: Joliet UTF-16 big-endian or 8-bit, with a ";n" version cut.
QString IsoRecordFileName(std::span<const std::uint8_t> identifier, bool joliet);
