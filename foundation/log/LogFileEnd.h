#pragma once
// The lines at one end of a log file, read a chunk at a time, so that saving beside a
// long history costs the lines it keeps, not the whole file. A line is its raw bytes
// with its end (CR LF, CR or LF, as DecodeLogLines counts them); the last line of a
// file may have none. The bytes no line was taken from are the rest.

#include <QByteArray>
#include <sys/types.h>

// CR and LF end a line.
inline bool IsLogLineEnd(char c) { return c == '\r' || c == '\n'; }

class TLogFileEnd {
 public:
  // The text of fd lies in [begin, end); fromTop: lines are taken from begin onwards,
  // else from end backwards.
  TLogFileEnd(int fd, off_t begin, off_t end, bool fromTop);

  // The next line inwards; false once no line is left or a read failed (Failed).
  bool Next(QByteArray& line);
  // Takes the next line inwards as Next does, without a copy of it.
  bool Pass();
  bool Failed() const { return FFailed; }
  // The bytes not taken yet.
  off_t RestBegin() const { return FRestBegin; }
  off_t RestEnd() const { return FRestEnd; }

 private:
  // line: where the line goes, or null.
  bool Take(QByteArray* line);
  bool NextFromTop(QByteArray* line);
  bool NextFromBottom(QByteArray* line);
  // Reads one more chunk of the rest into FBuffer, on the side lines are taken from.
  bool Fill();
  // From the top: drops the bytes taken from FBuffer, moving at with them, then Fill.
  bool FillTop(qsizetype& at);

  int FFd;
  bool FFromTop;
  bool FFailed = false;
  off_t FRestBegin;
  off_t FRestEnd;
  // Bytes of the rest next to the side lines are taken from; it starts at FBufferAt.
  // From the top, its first FHead bytes are taken already: they go at the next Fill,
  // so that a line taken costs its own bytes, not a move of the whole buffer.
  QByteArray FBuffer;
  off_t FBufferAt;
  qsizetype FHead = 0;
};
