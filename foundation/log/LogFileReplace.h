#pragma once
// One save of a log file: this process's block put beside the lines already there
// (other sessions, other programs' blocks), the file cut to its line limit, and the
// result renamed over the old file, so that a save that fails or dies half way leaves
// the old file whole. Only the lines the new file keeps are read (a long history
// without a limit is copied as it is), so a save costs its block and the limit, never
// the whole history in memory.

#include <QByteArray>
#include <QList>
#include <QString>

struct TLogFileSave {
  QList<QByteArray> block;  // the lines to write, in file order, UTF-8 without ends
  bool appended = true;     // the file's other lines stay
  bool top = true;          // the block goes on top, else at the bottom
  qsizetype limit = -1;     // the lines the file may hold; -1: no limit
  // This process's block written before, which the new one replaces: its live lines
  // (those on the side away from the other sessions, in file order) and its length.
  QList<QByteArray> earlierLive;
  qsizetype earlierLines = 0;
};

// Writes path as save says. How many lines of save.block the file kept (a limit keeps
// those away from the other sessions), or -1 when it could not be written; then the
// file is left as it was.
qsizetype ReplaceLogFile(const QString& path, const TLogFileSave& save);
