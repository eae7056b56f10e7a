/*
 * Gives the media registry one record that ties the probe and the file extensions to a factory
 * making a new demuxer for each call.
 */
#include "media/realmedia/RmDemuxerRegistration.h"

#include <cstring>

#include "media/realmedia/RmDemuxer.h"
#include "media/registry/AvRegistry.h"

int RmReadProbe(const AVProbeData* probe) {
  // Six bytes are compared below, so shorter buffers must leave first.
  if (!probe || !probe->buf || probe->buf_size <= 6) return 0;
  const uint8_t* b = probe->buf;
  return !std::memcmp(b, ".RMF", 4) && b[4] == 0 && b[5] == 0 ? 100 : 0;
}

void RegisterRealMediaDemuxer() {
  static const TAvComponent kRecord = [] {
    TAvComponent record{EFFMPEG_REGISTER_TYPE::FFRT_INPUT_FORMAT, "Real", {}};
    record.make_demuxer = [] { return std::make_unique<TRmDemuxer>(); };
    record.probe = RmReadProbe;
    record.extensions = "rm,rmvb,ra";
    return record;
  }();
  RegisterAvComponent(kRecord, true);
}
