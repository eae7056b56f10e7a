#pragma once
// What the folder readers share while one file system is read: the sectors, the log of
// what could not be used, and the caps that keep a hostile image from making the
// reader run long or allocate much.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "image/read/SectorSource.h"

struct TFsReadOptions {
  // rfs_OnlyVideoDvdFiles: when set, only the folders VIDEO_TS and AUDIO_TS and the
  // files this accepts (the tree passes IsDvdVideoFileName) are read from UDF.
  std::function<bool(const QString&)> OnlyVideoDvdFiles;
};

struct TFsReadState {
  TSectorSource& Src;
  const TFsReadOptions& Options;
  QStringList& Log;

  static constexpr std::int64_t kMaxEntries = 1'000'000;
  static constexpr int kMaxDepth = 256;
  static constexpr std::uint32_t kMaxDirectoryBytes = 32u << 20;
  static constexpr std::uint32_t kMaxPathTableBytes = 4u << 20;
  std::int64_t Entries = 0;
  int DirCounter = 1;  // on-media folder numbers handed out, the root being 1

  // Counts one more folder or file; false (logged once) when the cap is reached.
  bool TakeEntry() {
    if (++Entries <= kMaxEntries) return true;
    if (Entries == kMaxEntries + 1) Log << QStringLiteral("Too many entries; the rest is not read");
    return false;
  }
};
