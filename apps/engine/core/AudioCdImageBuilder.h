#pragma once
// The decoding half of the audio CD image, run on a thread of its own: every file
// decoded to 44.1 kHz 16-bit stereo into one file of raw 2352-byte sectors, each track
// padded to whole sectors and followed by its gap, with the track boundaries the cue
// sheet is built from. It is handed all it reads; what goes wrong is logged here, and
// the run takes the result on its own thread.

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "apps/engine/core/BackgroundWork.h"

class TAudioSourceItem;

struct TAudioCdSource {
  QString Path;
  int StreamIndex = 0;
};

struct TAudioCdImageJob {
  QString ImageFile;
  std::vector<TAudioCdSource> Sources;
  int SoundLevel = 0;
  bool NoGap = false;
  int64_t MaximumSectors = 1;  // the estimate the progress is shown against
};

enum class TAudioCdImageEnd { Built, Failed, Cancelled };

struct TAudioCdImageResult {
  TAudioCdImageEnd End = TAudioCdImageEnd::Failed;
  std::vector<int32_t> TrackStarts;  // in sectors, from 0; the last is the image's end
  QStringList Problems;              // "file (why)" of files that do not decode whole
  int64_t Size = 0;
};

class TAudioCdImageBuilder {
 public:
  using TWork = TBackgroundWork<TAudioCdImageResult>;
  static constexpr int64_t kSectorBytes = 2352;
  static constexpr int64_t kBytesPerSecond = 176400;  // 44.1 kHz, 16-bit, stereo

  explicit TAudioCdImageBuilder(TAudioCdImageJob job) : FJob(std::move(job)) {}
  TAudioCdImageResult Run(TWork& work);

 private:
  enum class TTrackEnd { Added, Left, Failed, Cancelled };
  // One source: decoded, checked for its length, padded and closed by its gap.
  TTrackEnd AddTrack(TAudioSourceItem& item, const QString& path, TWork& work);
  // Added once the source is read to its end.
  TTrackEnd Decode(TAudioSourceItem& item, const QString& path, TWork& work);
  TTrackEnd CloseTrack(const QString& path, int64_t trackStart);
  void LogTooShort(const QString& path, int64_t duration);
  TTrackEnd WriteFailed();
  bool WriteAll(const char* data, int64_t size) { return FImage.write(data, size) == size; }

  TAudioCdImageJob FJob;
  QFile FImage;
  TAudioCdImageResult FResult;
  int FTrack = 1;
};
