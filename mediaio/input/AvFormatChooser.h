#pragma once
// The choice of an input file's container format: every registered demuxer scores the
// file's first bytes, in the registry's order. A demuxer whose extension list holds the
// file's extension gets 25 more; a score above 124 takes that demuxer at once,
// otherwise the highest score wins and the earlier demuxer keeps a tie. A demuxer with
// no probe scores 100 by extension alone. A score of 0 never selects.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "media/ff/AvEntries.h"

struct TAvComponent;

// The bytes a format is chosen on: the first kProbeBytes of the file (fewer for a
// shorter file), followed by AVPROBE_PADDING_SIZE zero bytes as FFmpeg's probes expect.
class TAvProbeData {
 public:
  static constexpr int kProbeBytes = 262144;
  // EQelIoError when the file cannot be read.
  static TAvProbeData FromFile(const QString& path);
  TAvProbeData(const QString& name, const uint8_t* data, size_t size);

  const AVProbeData& Data() const { return FData; }
  // Lower case, without the dot; empty when the name has none.
  const QString& Extension() const { return FExtension; }

 private:
  // bytes holds size bytes of the file and room for the padding.
  TAvProbeData(const QString& name, std::vector<uint8_t> bytes, size_t size);

  QByteArray FName;
  std::vector<uint8_t> FBytes;
  QString FExtension;
  AVProbeData FData{};
};

struct TAvFormatCandidate {
  QString name;
  QString extensions;                            // comma or bar separated
  std::function<int(const AVProbeData&)> probe;  // none: scored by extension alone
  const AVInputFormat* format = nullptr;         // FFmpeg's demuxer behind the row
  const TAvComponent* own = nullptr;             // or our own
};

// The demuxers in the applied registry's order: own ones with a probe, and FFmpeg's.
// Built once for each state of the registry and shared, since every file opened is
// scored against all of them.
std::shared_ptr<const std::vector<TAvFormatCandidate>> RegisteredInputFormats();

// The index of the chosen candidate, -1 when none scores.
int ChooseAvFormat(const std::vector<TAvFormatCandidate>& candidates, const TAvProbeData& probe);
