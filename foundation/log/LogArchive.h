#pragma once
// The lines the log dropped from memory for one of its files, kept in an unlinked
// temporary file until the file is written: appending a chunk costs its own bytes, so
// trimming the log never rewrites the main file. The chunks stay in the order they
// came; a line limit lets the oldest chunks go once the newer ones alone reach it.

#include <QStringList>
#include <optional>
#include <vector>

#include "platform/ipc/UniqueFd.h"

class TLogArchive {
 public:
  // Adds lines as one chunk. limit > 0: what lies beyond the newest limit lines may go.
  // False when the lines could not be stored.
  bool Append(const QStringList& lines, qsizetype limit);
  qsizetype Lines() const { return FLines; }
  // Every stored line: the newest chunk first when newestFirst, else the oldest first;
  // each chunk keeps its own order. Empty when the store cannot be read.
  std::optional<QStringList> Arranged(bool newestFirst) const;

 private:
  bool Open();
  void DropOldest(qsizetype limit);

  struct TChunk {
    off_t offset;
    qsizetype lines;
  };
  fenwix::platform::UniqueFd FFd;
  off_t FEnd = 0;
  qsizetype FLines = 0;
  std::vector<TChunk> FChunks;
};
