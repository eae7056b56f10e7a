#include "foundation/log/LogArchive.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/log/PositionedIo.h"

using fenwix::platform::UniqueFd;

namespace {

// Each line is stored as its UTF-8 length (4 bytes, host order) and its bytes, so a
// line holding a line break comes back as one line.
void AppendLine(QByteArray& out, const QString& line) {
  const QByteArray utf8 = line.toUtf8();
  const auto size = static_cast<uint32_t>(utf8.size());
  out.append(reinterpret_cast<const char*>(&size), sizeof size);
  out.append(utf8);
}

// An unlinked file in the temporary folder: nothing is left behind however the
// program ends, and the crash log holds the lines after a crash.
UniqueFd OpenUnlinked() {
  const QByteArray folder = QFile::encodeName(QDir::tempPath());
  UniqueFd fd(::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid()) return fd;
  QByteArray name = folder + "/fenwix-log-XXXXXX";
  fd.reset(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.valid()) ::unlink(name.constData());
  return fd;
}

}  // namespace

bool TLogArchive::Open() {
  if (!FFd.valid()) FFd = OpenUnlinked();
  return FFd.valid();
}

bool TLogArchive::Append(const QStringList& lines, qsizetype limit) {
  if (lines.isEmpty()) return true;
  if (!Open()) return false;
  QByteArray bytes;
  for (const QString& line : lines) AppendLine(bytes, line);
  if (!logio::WriteAt(FFd.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()), FEnd)) return false;
  FChunks.push_back({FEnd, lines.size()});
  FEnd += bytes.size();
  FLines += lines.size();
  if (limit > 0) DropOldest(limit);
  return true;
}

void TLogArchive::DropOldest(qsizetype limit) {
  // The newest chunks that together reach the limit stay.
  std::size_t first = FChunks.size();
  qsizetype kept = 0;
  while (first > 0 && kept < limit) kept += FChunks[--first].lines;
  // Waiting until as many lines can go as stay makes each line moved at most once on average.
  if (FLines - kept < std::max(kept, limit)) return;
  const off_t from = FChunks[first].offset;
  QByteArray tail(static_cast<qsizetype>(FEnd - from), Qt::Uninitialized);
  if (!logio::ReadAt(FFd.get(), tail.data(), static_cast<std::size_t>(tail.size()), from) ||
      !logio::WriteAt(FFd.get(), tail.constData(), static_cast<std::size_t>(tail.size()), 0) ||
      ::ftruncate(FFd.get(), tail.size()) != 0)
    return;  // the longer store stays valid: the file's own limit cuts it when written
  FChunks.erase(FChunks.begin(), FChunks.begin() + static_cast<std::ptrdiff_t>(first));
  for (TChunk& chunk : FChunks) chunk.offset -= from;
  FEnd -= from;
  FLines = kept;
}

std::optional<QStringList> TLogArchive::Arranged(bool newestFirst) const {
  if (FLines == 0) return QStringList{};
  QByteArray bytes(static_cast<qsizetype>(FEnd), Qt::Uninitialized);
  if (!logio::ReadAt(FFd.get(), bytes.data(), static_cast<std::size_t>(bytes.size()), 0)) return std::nullopt;
  std::vector<QStringList> chunks;
  chunks.reserve(FChunks.size());
  qsizetype at = 0;
  for (const TChunk& chunk : FChunks) {
    QStringList& lines = chunks.emplace_back();
    lines.reserve(chunk.lines);
    for (qsizetype i = 0; i < chunk.lines; ++i) {
      uint32_t size = 0;
      if (at + qsizetype(sizeof size) > bytes.size()) return std::nullopt;
      std::memcpy(&size, bytes.constData() + at, sizeof size);
      at += sizeof size;
      if (qsizetype(size) > bytes.size() - at) return std::nullopt;
      lines << QString::fromUtf8(bytes.constData() + at, size);
      at += size;
    }
  }
  QStringList all;
  all.reserve(FLines);
  if (newestFirst)
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) all += *it;
  else
    for (const QStringList& lines : chunks) all += lines;
  return all;
}
