#include "apps/engine/core/AudioCdImageBuilder.h"

#include <QTime>
#include <algorithm>
#include <exception>

#include "audiosource/source/AudioSourceItem.h"
#include "foundation/log/Log.h"
#include "foundation/system/SizeText.h"

namespace {

constexpr int64_t kAudioSector = TAudioCdImageBuilder::kSectorBytes;
constexpr int64_t kGapSectors = 150;
// Shorter tracks are outside what a CD player must accept.
constexpr int64_t kShortestTrack = 4000000;  // microseconds
// Reads between two progress reports (and looks at a stop).
constexpr int kReadsPerTick = 16;

int64_t PlayingTime(int64_t bytes) { return bytes * 1000000 / TAudioCdImageBuilder::kBytesPerSecond; }

}  // namespace

TAudioCdImageResult TAudioCdImageBuilder::Run(TWork& work) {
  QFile::remove(FJob.ImageFile);
  FImage.setFileName(FJob.ImageFile);
  if (!FImage.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Cannot create \"%s\": %s"), {FJob.ImageFile, FImage.errorString()});
    return FResult;
  }
  TAudioSourceItem item;
  item.SetOutputProfile(QStringLiteral("ar=44100,sample_fmt=s16,ac=2"));
  item.UseAudioCompressorFilter = false;
  item.SetLinearGain(FJob.SoundLevel);
  FResult.TrackStarts = {0};
  for (const TAudioCdSource& source : FJob.Sources) {
    item.SetStreamIndex(source.StreamIndex);
    switch (AddTrack(item, source.Path, work)) {
      case TTrackEnd::Added: ++FTrack; break;
      case TTrackEnd::Left: break;
      case TTrackEnd::Failed: return FResult;
      case TTrackEnd::Cancelled: FResult.End = TAudioCdImageEnd::Cancelled; return FResult;
    }
  }
  if (!FImage.flush()) {
    WriteFailed();
    return FResult;
  }
  FResult.Size = FImage.size();
  FImage.close();
  AddToLogFmt(LK_INFO, QStringLiteral("Audio image complete - size %s"), {FormatByteSize(FResult.Size)});
  FResult.End = TAudioCdImageEnd::Built;
  return FResult;
}

TAudioCdImageBuilder::TTrackEnd TAudioCdImageBuilder::AddTrack(TAudioSourceItem& item, const QString& path,
                                                               TWork& work) {
  bool loaded = false;
  try {
    loaded = item.Load(path, false) && item.ContainsAudio();
  } catch (const std::exception& e) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Cannot open \"%s\": %s"), {path, QString::fromUtf8(e.what())});
  }
  // A file that cannot be read would leave a silent track where the music belongs, on
  // a disc reported as written: the build stops while the disc is still blank.
  if (!loaded) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Audio file \"%s\" can't be decoded; the audio CD is not written"), {path});
    return TTrackEnd::Failed;
  }
  if (item.Duration() < kShortestTrack) {
    LogTooShort(path, item.Duration());
    return TTrackEnd::Left;
  }
  const int64_t trackStart = FImage.pos();
  if (const TTrackEnd end = Decode(item, path, work); end != TTrackEnd::Added) return end;
  try {
    item.Stop(true);
  } catch (const std::exception& e) {
    AddToLogFmt(LK_CRITICAL, QStringLiteral("Exception during audio track cleanup: %s"), {QString::fromUtf8(e.what())});
  }
  // The track is what was decoded: a source that ends early or decodes with errors
  // is named, and a track left shorter than a player takes goes.
  if (const QString problem = item.ReadProblem(); !problem.isEmpty()) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Audio file \"%s\" does not decode whole: %s"), {path, problem});
    FResult.Problems << QStringLiteral("%1 (%2)").arg(path, problem);
  }
  return CloseTrack(path, trackStart);
}

TAudioCdImageBuilder::TTrackEnd TAudioCdImageBuilder::Decode(TAudioSourceItem& item, const QString& path, TWork& work) {
  std::vector<char> buffer(kAudioSector);
  try {
    for (int reads = 1;; ++reads) {
      const int got = item.Read(reinterpret_cast<uint8_t*>(buffer.data()), int(buffer.size()));
      if (got <= 0) return TTrackEnd::Added;
      if (!WriteAll(buffer.data(), got)) return WriteFailed();
      if (reads % kReadsPerTick != 0) continue;
      if (!work.Tick(std::min<int64_t>(FImage.pos() / kAudioSector, FJob.MaximumSectors), FJob.MaximumSectors)) {
        item.Stop(true);
        AddToLog(LK_CRITICAL, QStringLiteral("Process cancelled"));
        return TTrackEnd::Cancelled;
      }
    }
  } catch (const std::exception& e) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Decoding error in \"%s\": %s; the audio CD is not written"),
                {path, QString::fromUtf8(e.what())});
    return TTrackEnd::Failed;
  }
}

TAudioCdImageBuilder::TTrackEnd TAudioCdImageBuilder::CloseTrack(const QString& path, int64_t trackStart) {
  if (PlayingTime(FImage.pos() - trackStart) < kShortestTrack) {
    LogTooShort(path, PlayingTime(FImage.pos() - trackStart));
    if (!FImage.resize(trackStart) || !FImage.seek(trackStart)) return WriteFailed();
    return TTrackEnd::Left;
  }
  AddToLogFmt(LK_INFO, QStringLiteral("Audio Track %d - \"%s\""), {FTrack, path});
  const std::vector<char> silence(kAudioSector * kGapSectors, 0);
  const int64_t partial = FImage.pos() % kAudioSector;
  if (partial != 0 && !WriteAll(silence.data(), kAudioSector - partial)) return WriteFailed();
  if (!FJob.NoGap && !WriteAll(silence.data(), int64_t(silence.size()))) return WriteFailed();
  const int64_t sectors = FImage.pos() / kAudioSector;
  if (sectors == FResult.TrackStarts.back()) {
    AddToLogFmt(LK_WARNING, QStringLiteral("Problem occured while decoding \"%s\" Audio Track. - Skipped -"), {path});
    return TTrackEnd::Left;
  }
  FResult.TrackStarts.push_back(int32_t(sectors));
  return TTrackEnd::Added;
}

void TAudioCdImageBuilder::LogTooShort(const QString& path, int64_t duration) {
  AddToLogFmt(LK_IMPORTANT,
              QStringLiteral("Audio file \"%s\" is outside CD-DA specs (playing time %s < 4 S). This file is Ignored."),
              {path, QTime(0, 0).addMSecs(int(duration / 1000)).toString(QStringLiteral("mm:ss.zzz"))});
}

// A write that fails leaves a shorter disc behind: the build stops and says where.
TAudioCdImageBuilder::TTrackEnd TAudioCdImageBuilder::WriteFailed() {
  AddToLogFmt(LK_ERROR, QStringLiteral("Cannot write the audio CD image \"%s\": %s"),
              {FJob.ImageFile, FImage.errorString()});
  return TTrackEnd::Failed;
}
