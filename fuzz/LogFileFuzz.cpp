#include "fuzz/LogFileFuzz.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cstdlib>

#include "foundation/log/LogFileReplace.h"
#include "foundation/log/LogLines.h"
#include "fuzz/FuzzPlace.h"

namespace {

using Lines = QList<QByteArray>;

// Lines longer than the reader's longest are cut in pieces, which these checks would
// count as other lines.
constexpr std::size_t kMaxInput = std::size_t{256} * 1024;

const Lines kFirstLive = {"2024-05-06 07:08:09\tInfo        \tfirst save, line 1",
                          "2024-05-06 07:08:10\tWarning     \tfirst save, l\xC3\xA9gende"};
const Lines kSecondLive = {"2024-05-06 07:09:00\tInfo        \tsecond save"};
const Lines kSeparators = {" ", " "};

void Require(bool holds) {
  if (!holds) std::abort();
}

Lines First(const Lines& lines, qsizetype n) { return lines.first(std::clamp<qsizetype>(n, 0, lines.size())); }
Lines Last(const Lines& lines, qsizetype n) { return lines.last(std::clamp<qsizetype>(n, 0, lines.size())); }

// Lines without their ends: CR LF, CR and LF each end one.
Lines SplitLines(QByteArrayView bytes) {
  Lines lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines << bytes.sliced(start, i - start).toByteArray();
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines << bytes.sliced(start).toByteArray();
  return lines;
}

// The lines of a file as the next save finds them: UTF-16 decoded, else the bytes.
Lines LinesOfInput(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    Lines lines;
    for (const QString& line : DecodeLogLines(bytes)) lines << line.toUtf8();
    return lines;
  }
  return SplitLines(QByteArrayView(bytes).sliced(bytes.startsWith(kLogBom) ? 3 : 0));
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  Require(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// One save of block; the file's lines afterwards, checked to be a whole log that holds
// what of the block the limit keeps beside the other lines, the newest first.
Lines Save(const QString& path, const Lines& before, const Lines& live, bool top, qsizetype limit, TLogFileSave& save) {
  save.block = top ? live + kSeparators : kSeparators + live;
  save.top = top;
  save.limit = limit;
  const qsizetype kept = ReplaceLogFile(path, save);
  Require(kept == (limit < 0 ? save.block.size() : std::min(limit, save.block.size())));

  const QByteArray bytes = ReadAll(path);
  Require(bytes.startsWith(kLogBom) && bytes.size() > 3 && (bytes.endsWith('\r') || bytes.endsWith('\n')));
  const Lines lines = SplitLines(QByteArrayView(bytes).sliced(3));
  const qsizetype room = limit < 0 ? before.size() : limit - kept;
  const Lines expected =
      top ? First(save.block, kept) + First(before, room) : Last(before, room) + Last(save.block, kept);
  Require(lines == expected);
  Require(limit < 0 || lines.size() <= limit);
  // The file was replaced in place: no temporary file is left beside it.
  Require(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size() == 1);

  // What the next save takes for this block.
  const qsizetype liveKept = std::min(live.size(), kept);
  save.earlierLive = top ? live.first(liveKept) : live.last(liveKept);
  save.earlierLines = kept;
  return top ? lines.sliced(kept) : lines.first(lines.size() - kept);
}

}  // namespace

int FuzzLogFileReplace(const std::uint8_t* data, std::size_t size) {
  if (FuzzPlace().isEmpty()) std::abort();
  if (size > kMaxInput) return 0;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  // 0..3: no limit; else 1 to 12 lines, fewer, as many and more than a block holds.
  const int choice = size > 0 ? data[0] % 16 : 0;
  const qsizetype limit = choice < 4 ? -1 : choice - 3;
  const QString folder = FuzzPlace() + QStringLiteral("/log");
  const QString path = folder + QStringLiteral("/Fenwix.log");
  for (const bool top : {true, false}) {
    QDir(folder).removeRecursively();
    Require(QDir().mkpath(folder));
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly) && file.write(input) == input.size());
    file.close();
    TLogFileSave save;
    const Lines others = Save(path, LinesOfInput(input), kFirstLive, top, limit, save);
    Save(path, others, kSecondLive, top, limit, save);
  }
  return 0;
}
