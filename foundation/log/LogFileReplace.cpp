#include "foundation/log/LogFileReplace.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/log/LogFileEnd.h"
#include "foundation/log/LogLines.h"
#include "foundation/log/PositionedIo.h"
#include "foundation/system/TargetFile.h"
#include "platform/base/QelError.h"
#include "platform/ipc/UniqueFd.h"

using fenwix::platform::UniqueFd;

namespace {

// Below the allocator's threshold for a mapping of its own: the buffer comes from the
// heap, not from pages faulted in one by one.
constexpr qsizetype kCopyChunk = qsizetype{64} * 1024;

// The file at path, created when missing, locked against other programs saving it.
// A save renames a new file into place: a lock won on a file replaced meanwhile is
// given up for the new one.
UniqueFd OpenLocked(const QByteArray& native) {
  for (;;) {
    UniqueFd fd(::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.valid()) return fd;
    int locked = 0;
    while ((locked = ::flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    struct stat held {
    }, named{};
    if (locked != 0 || ::fstat(fd.get(), &held) != 0) return {};
    if (::lstat(native.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      return fd;
  }
}

QByteArrayView WithoutEnd(const QByteArray& line) {
  QByteArrayView text(line);
  if (text.endsWith('\n')) text.chop(1);
  if (text.endsWith('\r')) text.chop(1);
  return text;
}

// The lines already in the file that the new one keeps.
struct TOlder {
  QList<QByteArray> lines;  // with their ends, from the block's side outwards
  off_t restBegin = 0;      // and beyond them, bytes kept as they are
  off_t restEnd = 0;
};

// Where the earlier block's live lines (in the order lines has) begin in lines.
qsizetype FindEarlier(const QList<QByteArray>& lines, const QList<QByteArray>& live, qsizetype from = 0) {
  for (qsizetype at = from; at + live.size() <= lines.size(); ++at) {
    qsizetype i = 0;
    while (i < live.size() && WithoutEnd(lines.at(at + i)) == live.at(i)) ++i;
    if (i == live.size()) return at;
  }
  return -1;
}

// The file's lines from the block's side: as many as the room left and the earlier
// block need; without a limit, up to the end of the earlier block, the rest as bytes.
bool ReadOlder(int fd, const TLogFileSave& save, qsizetype room, TOlder& older) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  QList<QByteArray> live = save.earlierLive;
  if (!save.top) std::reverse(live.begin(), live.end());
  char head[3] = {};
  const qsizetype headSize = std::min<qsizetype>(3, st.st_size);
  if (!logio::ReadAt(fd, head, std::size_t(headSize), 0)) return false;
  const QByteArrayView start(head, headSize);
  if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF")) {
    // A file of another program in UTF-16 is read whole once; it is written back in UTF-8.
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    if (!logio::ReadAt(fd, bytes.data(), std::size_t(bytes.size()), 0)) return false;
    const QStringList lines = DecodeLogLines(bytes);
    for (const QString& line : lines) older.lines << line.toUtf8() + "\r\n";
    if (!save.top) std::reverse(older.lines.begin(), older.lines.end());
  } else {
    const off_t textBegin = start.startsWith(kLogBom) ? 3 : 0;
    TLogFileEnd end(fd, textBegin, st.st_size, save.top);
    QByteArray line;
    if (room >= 0 && live.isEmpty()) {
      // No earlier block to take out: the lines kept go as the bytes they are.
      qsizetype passed = 0;
      while (passed < room && end.Pass()) ++passed;
      if (end.Failed()) return false;
      older.restBegin = save.top ? textBegin : end.RestEnd();
      older.restEnd = save.top ? end.RestBegin() : st.st_size;
      return true;
    }
    if (room >= 0) {
      const qsizetype wanted = room > 0 ? room + save.earlierLines : 0;
      while (older.lines.size() < wanted && end.Next(line)) older.lines << line;
    } else if (!live.isEmpty()) {
      qsizetype found = -1;
      while (found < 0 && end.Next(line)) {
        older.lines << line;
        if (older.lines.size() >= live.size()) found = FindEarlier(older.lines, live, older.lines.size() - live.size());
      }
      while (found >= 0 && older.lines.size() < found + save.earlierLines && end.Next(line)) older.lines << line;
    }
    if (end.Failed()) return false;
    if (room < 0) {
      older.restBegin = end.RestBegin();
      older.restEnd = end.RestEnd();
    }
  }
  const qsizetype at = live.isEmpty() ? -1 : FindEarlier(older.lines, live);
  if (at >= 0 && at + save.earlierLines <= older.lines.size()) older.lines.remove(at, save.earlierLines);
  if (room >= 0 && older.lines.size() > room) older.lines.resize(room);
  return true;
}

// The new file's bytes, gathered into writes of one buffer that is reused: a save
// beside a long history costs its bytes, not fresh memory for each of them.
class TOutput {
 public:
  explicit TOutput(TTargetFile& file) : FFile(file) {}
  void Bytes(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
      if (FUsed == kCopyChunk) Flush();
      const qsizetype n = std::min(bytes.size(), kCopyChunk - FUsed);
      std::memcpy(FBuffer.get() + FUsed, bytes.data(), static_cast<std::size_t>(n));
      FUsed += n;
      bytes = bytes.sliced(n);
    }
  }
  void Text(QByteArrayView text) {
    Bytes(text);
    Bytes("\r\n");
  }
  // A line already in the file; one without its end (the file's last) gets one.
  void Line(QByteArrayView bytes) {
    Bytes(bytes);
    if (bytes.isEmpty() || !IsLogLineEnd(bytes.back())) Bytes("\r\n");
  }
  void Flush() {
    FFile.Write(FBuffer.get(), FUsed);
    FUsed = 0;
  }
  // Bytes of fd as they are, read straight into the buffer.
  void Copy(int fd, off_t from, off_t to) {
    if (from >= to) return;
    for (off_t at = from; at < to;) {
      if (FUsed == kCopyChunk) Flush();
      const qsizetype n = static_cast<qsizetype>(std::min<off_t>(kCopyChunk - FUsed, to - at));
      if (!logio::ReadAt(fd, FBuffer.get() + FUsed, std::size_t(n), at))
        throw EQelIoError("the log file cannot be read");
      FUsed += n;
      at += n;
    }
    if (!IsLogLineEnd(FBuffer[static_cast<std::size_t>(FUsed - 1)])) Bytes("\r\n");
  }

 private:
  TTargetFile& FFile;
  const std::unique_ptr<char[]> FBuffer = std::make_unique_for_overwrite<char[]>(kCopyChunk);
  qsizetype FUsed = 0;
};

}  // namespace

qsizetype ReplaceLogFile(const QString& path, const TLogFileSave& save) {
  const UniqueFd fd = OpenLocked(QFile::encodeName(path));
  if (!fd.valid()) return -1;
  const qsizetype kept = save.limit >= 0 ? std::min(save.block.size(), save.limit) : save.block.size();
  TOlder older;
  if (save.appended && !ReadOlder(fd.get(), save, save.limit >= 0 ? save.limit - kept : -1, older)) return -1;
  try {
    TTargetFile file(path);
    TOutput out(file);
    out.Bytes(kLogBom);
    if (save.top) {
      for (const QByteArray& line : save.block.first(kept)) out.Text(line);
      for (const QByteArray& line : older.lines) out.Line(line);
      out.Copy(fd.get(), older.restBegin, older.restEnd);
    } else {
      out.Copy(fd.get(), older.restBegin, older.restEnd);
      for (auto it = older.lines.crbegin(); it != older.lines.crend(); ++it) out.Line(*it);
      for (const QByteArray& line : save.block.last(kept)) out.Text(line);
    }
    out.Flush();
    file.Commit();
  } catch (const EQelIoError&) {
    return -1;
  }
  return kept;
}
