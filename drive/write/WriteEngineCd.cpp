// Preparing CD media: track-at-once data, double-density track-at-once, and the two
// disc-at-once writes with their cue sheets.

#include "drive/mmc/ModePage5.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/WriteEngine.h"

namespace {

constexpr int kMaxCdTracks = 99;

// Absolute time of position t in sectors (00:00:00 is LBA -150).
void PutEntry(std::vector<uint8_t>& sheet, uint8_t ctl, uint8_t tno, uint8_t index, uint8_t form, int64_t t) {
  sheet.insert(sheet.end(), {ctl, tno, index, form, 0x00, uint8_t(t / 4500), uint8_t((t / 75) % 60), uint8_t(t % 75)});
}

// A track list holds N + 1 rising positions for 1 to 99 tracks, the last one the end.
bool ValidTrackList(const std::vector<int32_t>& list, int32_t blockCount) {
  if (list.size() < 2 || list.size() > size_t(kMaxCdTracks) + 1 || list.front() < 0) return false;
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i] < list[i - 1]) return false;
  return blockCount >= list.back() && blockCount + 150 < 100 * 4500;
}

}  // namespace

std::vector<uint8_t> BuildAudioCueSheet(const std::vector<int32_t>& trackList, int32_t blockCount, bool hostPregap,
                                        bool noAudioGap) {
  std::vector<uint8_t> sheet;
  if (!ValidTrackList(trackList, blockCount)) return sheet;
  PutEntry(sheet, 0x01, 0x00, 0x00, 0x01, 0);
  for (size_t k = 1; k < trackList.size(); ++k) {
    const int64_t s = trackList[k - 1];
    if (k == 1 || !noAudioGap) PutEntry(sheet, 0x01, uint8_t(k), 0x00, k == 1 && !hostPregap ? 0x01 : 0x00, s);
    PutEntry(sheet, 0x01, uint8_t(k), 0x01, 0x00, s + 150);
  }
  PutEntry(sheet, 0x01, 0xAA, 0x01, 0x01, int64_t(blockCount) + 150);
  return sheet;
}

std::vector<uint8_t> BuildDataCueSheet(const std::vector<int32_t>& trackList, int32_t blockCount, bool hostPregap,
                                       bool raw, bool cdXa) {
  std::vector<uint8_t> sheet;
  if (!ValidTrackList(trackList, blockCount)) return sheet;
  const uint8_t host = raw ? 0x00 : cdXa ? 0x31 : 0x11;
  const uint8_t generated = raw ? 0x01 : cdXa ? 0x34 : 0x14;
  PutEntry(sheet, 0x41, 0x00, 0x00, generated, 0);
  for (size_t k = 1; k < trackList.size(); ++k) {
    const int64_t s = trackList[k - 1];
    PutEntry(sheet, 0x41, uint8_t(k), 0x00, k == 1 && !hostPregap ? generated : host, s);
    PutEntry(sheet, 0x41, uint8_t(k), 0x01, host, s + 150);
  }
  PutEntry(sheet, 0x41, 0xAA, 0x01, generated, int64_t(blockCount) + 150);
  return sheet;
}

bool TWriteEngine::SendCueSheet(const std::vector<uint8_t>& sheet) {
  if (sheet.empty()) return false;
  std::vector<uint8_t> buffer(sheet);
  const uint32_t length = uint32_t(buffer.size());
  uint8_t cdb[16] = {0x5D, 0, 0, 0, 0, 0, uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  return FDevice->FastSendCommand(cdb, 360000, true, buffer.data(), length, nullptr);
}

bool TWriteEngine::InitCdData() {
  if (ExcludeTao) return false;
  ApplyCdSpeedSetting();
  TModePage5 page(FDevice);
  if (!page.ReadPage()) {
    DoLog(LK_ERROR, "Can't read write parameters mode page. %s", {Sense()});
    return false;
  }
  page.SetSessionFormat(CdXa ? 0x20 : 0x00);
  page.SetWriteType(1);
  page.SetMultisession(Multisession ? 3 : SessionCount < 2 ? 0 : 1);
  page.SetTrackMode(4);
  WriteSectorSize = CdXa ? 2352 : 2048;
  page.SetDataBlockType(CdXa ? 0 : 8);
  page.SetBurnProof(true);
  if (!PageWrite(page)) {
    DoLog(LK_ERROR, "Can't set write parameters mode page. %s", {Sense()});
    return false;
  }
  LastSectorIndex = FirstSectorIndex + BlockCount;
  WriteMethod = WRM_TAO;
  return true;
}

bool TWriteEngine::InitHdBurnCd() {
  if (ExcludeTao || CdXa) return false;
  if (!HdBurnAnswered()) return false;
  TModePage5 page(FDevice);
  if (page.ReadPage()) {
    page.SetSessionFormat(0);
    page.SetWriteType(1);
    page.SetMultisession(Multisession ? 3 : SessionCount < 2 ? 0 : 1);
    page.SetHDBurn(true);
    page.SetTrackMode(4);
    page.SetDataBlockType(8);
    page.SetBurnProof(true);
    if (!PageWrite(page)) {
      DoLog(LK_ERROR, "Can't set write parameters mode page. %s", {Sense()});
      return false;
    }
  }
  ApplyCdSpeedSetting();
  SendTimeStamp(true);
  Reserve();
  LastSectorIndex = FirstSectorIndex + BlockCount;
  WriteSectorSize = 2048;
  WriteMethod = WRM_TAO;
  return true;
}

// The steps both cue sheet preparations take before the sheet: the write parameters
// page for session-at-once, which configure fills in, between readiness tests.
bool TWriteEngine::CueWriteParameters(const std::function<void(TModePage5&)>& configure) {
  if (NotReady(5)) {
    DoLog(LK_ERROR, "Unit not ready. %s", {Sense()});
    return false;
  }
  ApplyCdSpeedSetting();
  TModePage5 page(FDevice);
  if (!page.ReadPage()) {
    DoLog(LK_ERROR, "Can't read write parameters mode page. %s", {Sense()});
    return false;
  }
  page.SetWriteType(2);
  configure(page);
  page.SetBurnProof(true);
  if (!PageWrite(page)) {
    DoLog(LK_ERROR, "Can't set write parameters mode page. %s", {Sense()});
    return false;
  }
  if (NotReady(10)) {
    DoLog(LK_ERROR, "Unit not ready. %s", {Sense()});
    return false;
  }
  return true;
}

bool TWriteEngine::InitAudio(const std::vector<int32_t>& trackList) {
  RawData = false;
  const bool ready = CueWriteParameters([&](TModePage5& page) {
    page.SetMultisession(0);
    page.SetTrackMode(0);
    page.SetDataBlockType(0);
    page.SetAudioPauseLen(0);
  });
  if (!ready) return false;
  FirstSectorIndex = -150;
  if (!SendCueSheet(BuildAudioCueSheet(trackList, BlockCount, true, No_Audio_Gap))) {
    FirstSectorIndex = 0;
    const QString firstTry = "1st try  " + Sense();
    if (!SendCueSheet(BuildAudioCueSheet(trackList, BlockCount, false, No_Audio_Gap))) {
      DoLog(LK_ERROR, "Can't send audio CUE sheet. %s", {firstTry});
      DoLog(LK_ERROR, "Second attempt. %s", {Sense()});
      return false;
    }
  }
  LastSectorIndex = BlockCount;
  WriteSectorSize = 2352;
  WriteMethod = WRM_SAORAWAUDIO;
  return true;
}

bool TWriteEngine::InitDataCue(const std::vector<int32_t>& trackList) {
  RawData = false;
  const bool ready = CueWriteParameters([&](TModePage5& page) {
    page.SetMultisession(Multisession ? 3 : 0);
    page.SetTrackMode(4);
    page.SetDataBlockType(0);
    page.SetAudioPauseLen(150);
    page.SetSessionFormat(CdXa ? 0x20 : 0x00);
  });
  if (!ready) return false;
  // Raw, then cooked; each with the first pregap sent by the host, then generated.
  struct TTry {
    int32_t first;
    bool raw;
  };
  bool accepted = false;
  for (const TTry t : {TTry{-150, true}, TTry{0, true}, TTry{-150, false}, TTry{0, false}}) {
    FirstSectorIndex = t.first;
    RawData = t.raw;
    if (SendCueSheet(BuildDataCueSheet(trackList, BlockCount, t.first < 0, t.raw, CdXa))) {
      accepted = true;
      break;
    }
  }
  if (!accepted) {
    DoLog(LK_ERROR, "Can't send data CUE. Last try: %s", {Sense()});
    return false;
  }
  LastSectorIndex = BlockCount;
  WriteSectorSize = 2352;
  WriteMethod = WRM_SAORAW;
  return true;
}
