#include "foundation/log/LogFileEnd.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/PositionedIo.h"

namespace {

constexpr qsizetype kChunk = qsizetype{64} * 1024;
// A file with no line end for this long is no log; its bytes go in pieces of this
// size, so that one such "line" cannot take the memory a whole file would.
constexpr qsizetype kMaxLine = qsizetype{1024} * 1024;

// The first CR or LF of data[from, to), else to. A log's lines end in CR LF, so the
// search for CR stops at the LF found first.
qsizetype FirstEnd(const char* data, qsizetype from, qsizetype to) {
  if (from >= to) return to;
  const auto* lf = static_cast<const char*>(std::memchr(data + from, '\n', static_cast<std::size_t>(to - from)));
  const qsizetype stop = lf ? lf - data : to;
  const auto* cr = static_cast<const char*>(std::memchr(data + from, '\r', static_cast<std::size_t>(stop - from)));
  return cr ? cr - data : stop;
}

// The last CR or LF of data[from, to), else from - 1 (from when the range is empty).
qsizetype LastEnd(const char* data, qsizetype from, qsizetype to) {
  if (from >= to) return from - 1;
  const auto* lf = static_cast<const char*>(::memrchr(data + from, '\n', static_cast<std::size_t>(to - from)));
  const qsizetype stop = lf ? lf - data + 1 : from;
  const auto* cr = static_cast<const char*>(::memrchr(data + stop, '\r', static_cast<std::size_t>(to - stop)));
  return cr ? cr - data : stop - 1;
}

}  // namespace

TLogFileEnd::TLogFileEnd(int fd, off_t begin, off_t end, bool fromTop)
    : FFd(fd),
      FFromTop(fromTop),
      FRestBegin(begin),
      FRestEnd(std::max(begin, end)),
      FBufferAt(fromTop ? begin : FRestEnd) {
  // From the top the buffer keeps its room from one chunk to the next.
  if (fromTop) FBuffer.reserve(kChunk + kChunk / 8);
}

bool TLogFileEnd::Next(QByteArray& line) { return Take(&line); }

bool TLogFileEnd::Pass() { return Take(nullptr); }

bool TLogFileEnd::Take(QByteArray* line) {
  if (FFailed || FRestBegin == FRestEnd) return false;
  return FFromTop ? NextFromTop(line) : NextFromBottom(line);
}

bool TLogFileEnd::Fill() {
  const off_t buffered = static_cast<off_t>(FBuffer.size());
  const off_t from = FFromTop ? FBufferAt + buffered : std::max(FRestBegin, FBufferAt - off_t(kChunk));
  const off_t to = FFromTop ? std::min(FRestEnd, from + off_t(kChunk)) : FBufferAt;
  const qsizetype size = static_cast<qsizetype>(to - from);
  // A file cut meanwhile reads as short as a failing one.
  if (FFromTop) {
    // Read behind what the buffer holds, into the room it kept.
    FBuffer.resize(static_cast<qsizetype>(buffered) + size);
    if (!logio::ReadAt(FFd, FBuffer.data() + buffered, static_cast<std::size_t>(size), from)) {
      FFailed = true;
      return false;
    }
    return true;
  }
  QByteArray chunk(size, Qt::Uninitialized);
  if (!logio::ReadAt(FFd, chunk.data(), static_cast<std::size_t>(size), from)) {
    FFailed = true;
    return false;
  }
  FBuffer.prepend(chunk);
  FBufferAt = from;
  return true;
}

bool TLogFileEnd::FillTop(qsizetype& at) {
  // The bytes not taken move to the front, and the buffer keeps its room for Fill.
  const qsizetype left = FBuffer.size() - FHead;
  std::memmove(FBuffer.data(), FBuffer.constData() + FHead, static_cast<std::size_t>(left));
  FBuffer.resize(left);
  FBufferAt += FHead;
  at -= FHead;
  FHead = 0;
  return Fill();
}

bool TLogFileEnd::NextFromTop(QByteArray* line) {
  qsizetype at = FHead;  // the bytes from FHead to it hold no line end
  for (;;) {
    const qsizetype n = FBuffer.size();
    const bool more = FBufferAt + static_cast<off_t>(n) < FRestEnd;
    const qsizetype cap = FHead + kMaxLine;
    at = FirstEnd(FBuffer.constData(), at, std::min(n, cap));
    qsizetype stop = -1;  // where the line ends in FBuffer
    if (at < n && at < cap) {
      // A CR at the end of what was read may be the first half of CR LF.
      if (FBuffer[at] == '\r' && at + 1 == n && more) {
        if (!FillTop(at)) return false;
        continue;
      }
      stop = at + 1 + (FBuffer[at] == '\r' && at + 1 < n && FBuffer[at + 1] == '\n' ? 1 : 0);
    } else if (at >= cap || !more) {
      stop = at;
    } else if (!FillTop(at)) {
      return false;
    }
    if (stop < 0) continue;
    if (line) *line = FBuffer.sliced(FHead, stop - FHead);
    FHead = stop;
    FRestBegin = FBufferAt + static_cast<off_t>(FHead);
    return true;
  }
}

bool TLogFileEnd::NextFromBottom(QByteArray* line) {
  qsizetype clear = 0;  // bytes before the line's end known to hold no line end
  for (;;) {
    const bool more = FBufferAt > FRestBegin;
    const qsizetype n = FBuffer.size();
    if (n == 0 || (n == 1 && FBuffer[0] == '\n' && more)) {
      // The line's end is not read yet, or a LF whose CR may be before it.
      if (!Fill()) return false;
      continue;
    }
    qsizetype end = n;
    if (FBuffer[n - 1] == '\n')
      end -= n >= 2 && FBuffer[n - 2] == '\r' ? 2 : 1;
    else if (FBuffer[n - 1] == '\r')
      end -= 1;
    // Looked for before the bytes known clear, no further back than the longest line.
    const qsizetype start = LastEnd(FBuffer.constData(), std::max<qsizetype>(0, end - kMaxLine), end - clear) + 1;
    clear = end - start;
    if (start == 0 && more && clear < kMaxLine) {
      // The bytes read come before those looked at, which stay clear.
      if (!Fill()) return false;
      continue;
    }
    if (line) *line = FBuffer.sliced(start);
    FBuffer.truncate(start);
    FRestEnd = FBufferAt + static_cast<off_t>(start);
    return true;
  }
}
