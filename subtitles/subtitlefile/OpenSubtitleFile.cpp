/*
 * Turns frame-numbered lines into timed frames. ParseFrameNumberLine recognises the two numbers
 * for both probe and Load. Load walks the lines in order with a current frame length in
 * microseconds, which a rate line changes for the lines after it. Entry count and duration of the
 * stream are kept up even when there is no frame list or the stream is discarded.
 */
#include "subtitles/subtitlefile/OpenSubtitleFile.h"

#include <algorithm>
#include <cmath>

#include "dvd/subtitlestyle/AnsiCodePage.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "subtitles/subtitlefile/SubtitleText.h"
#include "foundation/system/LongPath.h"

namespace {

constexpr int64_t kMaxFrameNumber = 1'000'000'000'000LL;
constexpr qsizetype kMaxText = 4096;

// Truncated toward zero, kept inside the 64-bit range whatever the frame rate.
int64_t Trunc(double v) { return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18)); }

}  // namespace

// Blanks are skipped even between digits, so "{1 2}{30}" gives 12 and 30. S may already be set
// when the answer is false.
bool ParseFrameNumberLine(const QString& line, int64_t& S, int64_t& E, qsizetype& p) {
  int64_t number = 0;
  int closed = 0;
  for (qsizetype k = 0; k < line.size(); ++k) {
    const QChar c = line[k];
    if (c == u' ') continue;
    if (c >= u'0' && c <= u'9') {
      number = number * 10 + (c.unicode() - u'0');
      // Tested at each digit, so the product stays far below the 64-bit limit however many digits
      // follow.
      if (number > kMaxFrameNumber) return false;
    } else if (c == u'{') {
      number = 0;
    } else if (c == u'}') {
      if (closed++ == 0) {
        if (number <= 0) return false;
        S = number;
        number = 0;
      } else {
        E = number;
        p = k + 1;
        return E >= S;
      }
    } else {
      return false;
    }
  }
  return false;
}

TOpenSubtitleFile::TOpenSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList)
    : TSrtSubtitleFile(Collection, FrameList) {
  Ffile_type = QStringLiteral("OpenSubtitle (sub)");
}

int TOpenSubtitleFile::probe(const QString&, const QString&, int Probe_Size, const char* Probe_Data) {
  if (!Probe_Data || Probe_Size <= 0) return 0;
  const QStringList lines =
      SubtitleLines(DecodeSubtitleText(QByteArray(Probe_Data, Probe_Size), SubtitleAnsiCodePage()));
  int64_t S = 0, E = 0;
  qsizetype p = 0;
  // The first line that is not empty decides alone; one made of blanks counts as such and gives 0.
  for (const QString& line : lines)
    if (!line.isEmpty()) return ParseFrameNumberLine(line.trimmed(), S, E, p) ? 100 : 0;
  return 0;
}

bool TOpenSubtitleFile::Load(uint32_t) {
  // The reset only: the lines are not SubRip, so the parent's parse is skipped.
  TAbstractSubtitleFile::Load(0);  // NOLINT(bugprone-parent-virtual-call)
  if (GetFileSizeLong(Ffile_name) <= 0) return false;
  Tinput_stream* stream = FirstStream(false);
  QStringList lines;
  // The file only: the memory stream is not read here.
  const QByteArray saved = std::exchange(FMemory_Stream, QByteArray());
  const bool read = LoadLines(lines, SubtitleAnsiCodePage());
  // Put back before the result is tested, so a failed read keeps the memory stream too.
  FMemory_Stream = saved;
  if (!read) return false;
  double t = 40000;  // microseconds a frame
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    int64_t S = 0, E = 0;
    qsizetype p = 0;
    if (!ParseFrameNumberLine(line, S, E, p)) continue;
    if (S == 1 && E == 1) {
      bool ok = false;
      // The text after the six characters "{1}{1}": a rate of 25 gives 1000000 / 25 = 40000. A
      // rate that does not read, or is not above 0, also gives 40000.
      const double R = line.mid(6).trimmed().toDouble(&ok);
      t = ok && R > 0 && std::isfinite(R) ? 1000000 / R : 40000;
      continue;
    }
    if (FFrameList && !stream->Discard()) {
      auto frame = std::make_unique<TTextSubtitleFrame>(this);
      // At 40000 a frame, {25}{50} starts at 1000 ms and lasts 2000 - 1000 = 1000 ms; the stream's
      // duration is raised to 2000000 microseconds.
      frame->FromMs = Trunc(S * t / 1000);
      frame->DurationMs = Trunc(t * E / 1000) - frame->FromMs;
      frame->FStyle = stream->Style();
      frame->SB() = line.mid(p, kMaxText).replace(u'|', QStringLiteral("\\N"));
      FFrameList->SortAdd(std::move(frame));
    }
    stream->inc_entries();
    RaiseDuration(stream, Trunc(E * t));
  }
  return !lines.isEmpty();
}
