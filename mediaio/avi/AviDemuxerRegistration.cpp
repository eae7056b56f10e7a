/*
 * Recognises an AVI file by its first twelve bytes and registers TAviDemuxer with that probe, the
 * file extension and the library demuxer to fall back on.
 */
#include "mediaio/avi/AviDemuxerRegistration.h"

#include <cstring>

#include "mediaio/avi/AviDemuxer.h"
#include "media/registry/AvRegistry.h"

int AviReadProbe(const AVProbeData* probe) {
  if (!probe || !probe->buf || probe->buf_size < 12) return 0;
  const uint8_t* b = probe->buf;
  const bool riff = !std::memcmp(b, "RIFF", 4) || !std::memcmp(b, "ON2 ", 4);
  // The form type follows a 4-byte signature and a 4-byte size. The two are tested apart, so
  // "RIFF" with "ON2f" also scores 100.
  const bool form =
      !std::memcmp(b + 8, "AVI ", 4) || !std::memcmp(b + 8, "AVI\x19", 4) || !std::memcmp(b + 8, "ON2f", 4);
  return riff && form ? 100 : 0;
}

void RegisterAviDemuxer() {
  static const TAvComponent kRecord = [] {
    TAvComponent record{EFFMPEG_REGISTER_TYPE::FFRT_INPUT_FORMAT, "AVI", {}};
    record.make_demuxer = [] { return std::make_unique<TAviDemuxer>(); };
    record.probe = AviReadProbe;
    record.extensions = "avi";
    record.library_demuxer = "avi";  // DV in AVI
    return record;
  }();
  RegisterAvComponent(kRecord, true);
}
