/*
 * Scans the session's descriptors, then hands the one file system it chooses to the matching tree
 * reader, which fills result.Root.
 */
#include "image/read/FileSystemReader.h"

#include "image/read/IsoTreeReader.h"
#include "image/read/UdfTreeReader.h"

bool ReadFileSystem(TSectorSource& s, std::uint32_t sessionStartLba, const TFsReadOptions& options,
                    TFileSystemReadResult& result) {
  result = {};
  const bool found = CheckFsInPrecedentSession(s, sessionStartLba, result.Scan);
  // Copied before the early return, so the scan's messages reach the caller on failure too.
  result.Log = result.Scan.Log;
  if (!found) return false;
  result.HasPrecedentSession = true;
  TFsReadState state{s, options, result.Log};
  const TPrecedentSessionScan& scan = result.Scan;
  if (scan.Udf.Readable()) {
    result.Kind = TFsReadKind::Udf;
    return ReadUdfRootDir(state, scan.Udf, result.Root);
  }
  // Without readable UDF this option ends in success with Kind still None and an empty Root.
  if (options.OnlyVideoDvdFiles) return true;
  // A table location of 0 counts as no table, so a Joliet descriptor without one falls through to
  // the ISO tree.
  if (scan.Joliet.Found() && scan.Joliet.LPathTableLba != 0) {
    result.Kind = TFsReadKind::Joliet;
    return ReadLPathTable(state, scan.Joliet, true, result.Root);
  }
  if (scan.Iso.Found() && scan.Iso.LPathTableLba != 0) {
    result.Kind = TFsReadKind::Iso;
    return ReadLPathTable(state, scan.Iso, false, result.Root);
  }
  result.Log << QStringLiteral("No path table to read");
  return false;
}
