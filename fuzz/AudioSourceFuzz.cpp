#include "fuzz/AudioSourceFuzz.h"

#include <exception>
#include <vector>

#include "audiosource/source/AudioSourceItem.h"
#include "fuzz/MemoryFile.h"
#include "mediaio/components/MediaComponents.h"

namespace {

constexpr int kSector = 2352;
// Sectors beyond these (20 s of CD audio) tell the fuzzer nothing more and slow it down.
constexpr int kMaxSectors = 1500;

}  // namespace

int FuzzAudioSourceItem(const std::uint8_t* data, std::size_t size) {
  static const bool ready = ApplyMediaComponents(false);
  if (!ready) return 0;
  const TMemoryFile file(data, size);
  if (!file.Ok()) return 0;
  try {
    TAudioSourceItem item;
    item.SetOutputProfile(QStringLiteral("ar=44100,sample_fmt=s16,ac=2"));
    if (!item.Load(file.Path(), true) || !item.ContainsAudio()) return 0;
    std::vector<std::uint8_t> sector(kSector);
    for (int n = 0; n < kMaxSectors && item.Read(sector.data(), kSector) > 0; ++n) {
    }
    item.ReadProblem();
  } catch (const std::exception&) {
    // The media layer's own errors are answers, not faults.
  }
  return 0;
}
