// Reading and writing sectors, closing, reserving, formatting and blanking.

#include <algorithm>
#include <iterator>

#include "platform/clock/Clock.h"
#include "platform/vrec/CommandContext.h"
#include "platform/vrec/RawSectors.h"

namespace fenwix::platform::vrec {

namespace {

int64_t Align(int64_t value, int64_t unit) { return (value + unit - 1) / unit * unit; }

// The write block size the data block type of page 05h selects on CD (0: raw 2352,
// 1: raw with P-Q, 2/3: raw with P-W, 8/10: 2048, 9: 2336); 0 for one not written here.
uint32_t WriteBlockSize(const CommandContext& ctx) {
  if (!ctx.state.IsCd() || ctx.state.page05.size() < 5) return 2048;
  switch (ctx.state.page05[4] & 0x0F) {
    case 0: return 2352;
    case 8:
    case 10: return 2048;
    default: return 0;
  }
}

TrackState* WritableTrackAt(MediumState& s, int64_t lba) {
  if (s.discStatus == 2) return nullptr;
  for (TrackState& t : s.tracks)
    if (!t.closed && t.session == s.sessionsClosed + 1 && t.start + t.written == lba &&
        (t.reservedSize == 0 || t.written < t.reservedSize))
      return &t;
  return nullptr;
}

// Where a closed track leaves the next one: a CD track after the run-out blocks of the
// last, a BD track on the next cluster, a DVD track one ECC block (the link) after the
// last one's end.
int64_t NextTrackStart(const MediumState& s, int64_t end) {
  if (s.IsCd()) return end + 2;
  if (IsBdProfile(s.profile)) return Align(end, 32);
  return Align(end, 16) + 16;
}

void FillBuffer(CommandContext& ctx, int64_t bytes) {
  HandleState& h = ctx.handle;
  int64_t length = int64_t(ctx.model.bufferKB) * 1024;
  if (h.slowBufferKBs > 0) {
    int64_t drained = (ctx.nowMs - h.bufferCheckedMs) * h.slowBufferKBs * 1024 / 1000;
    h.bufferFillBytes = std::clamp<int64_t>(h.bufferFillBytes - drained + bytes, 0, length);
    h.bufferCheckedMs = ctx.nowMs;
  }
  if (ctx.model.keepsWriteSpeed && ctx.state.writeSpeedKBs > 0) {
    std::vector<int> speeds = ctx.WriteSpeeds();
    int speed = std::min(ctx.state.writeSpeedKBs, speeds.empty() ? ctx.state.writeSpeedKBs : speeds.front());
    Clock().SleepMs(bytes * 1000 / (int64_t(speed) * 1024));
  }
}

bool Writable(const MediumState& s) {
  if (s.Sequential()) return true;
  return s.formatted || s.bgFormat >= 1;
}

// Closes the open tracks of the session being written and opens the next session, or
// finalises the disc when no further session is wanted.
bool CloseSession(MediumState& s, bool finalise) {
  bool any = false;
  std::vector<TrackState> kept;
  for (TrackState& t : s.tracks) {
    if (t.session == s.sessionsClosed + 1) {
      if (t.written == 0 && !t.reserved) continue;  // the empty invisible track goes
      t.closed = true;
      any = true;
    }
    kept.push_back(t);
  }
  if (!any) return false;
  s.tracks = kept;
  s.cueSheetSent = false;
  if (finalise) {
    ++s.sessionsClosed;
    s.discStatus = 2;
  } else {
    s.OpenNextSession();
  }
  return true;
}

// CD and DVD-R/-RW: a session close follows the multisession field of page 05h.
bool SessionCloseByPage(const MediumState& s) {
  return s.IsCd() || s.profile == 0x11 || s.profile == 0x14 || s.profile == 0x15;
}

// Whether page 05h leaves the disc open for a next session (multisession field 3),
// as CD and DVD-R finalise on close otherwise.
bool NextSessionAllowed(const MediumState& s) {
  if (!SessionCloseByPage(s)) return true;
  return s.page05.size() > 3 && (s.page05[3] >> 6) == 3;
}

// A close whose session holds nothing. A finalising close of an appendable disc
// finalises it (the close disc after a closed session). On CD and DVD-R/-RW closing
// an empty last session ends with GOOD and records nothing, finalised disc included.
// A finalise (functions 5/6) of a finalised disc and a close of a blank one are refused.
bool CloseEmptySession(MediumState& s, bool finalise) {
  if (s.discStatus == 0) return false;
  if (s.discStatus == 1 && finalise) {
    std::erase_if(s.tracks, [&](const TrackState& t) { return t.session == s.sessionsClosed + 1; });
    s.cueSheetSent = false;
    s.discStatus = 2;
    return true;
  }
  return SessionCloseByPage(s);
}

// Disc-at-once on DVD-R: the flush that follows the write into the reserved track ends
// it; the drive pads the rest of the reservation, closes the track and finalises.
bool DvdDiscAtOnceDone(const MediumState& s) {
  if (!(s.profile == 0x11 || s.profile == 0x14 || s.profile == 0x15) || s.discStatus == 2) return false;
  if (s.page05.size() < 3 || (s.page05[2] & 0x0F) != 2) return false;
  return std::any_of(s.tracks.begin(), s.tracks.end(), [&](const TrackState& t) {
    return t.session == s.sessionsClosed + 1 && t.reserved && !t.closed && t.written > 0;
  });
}

// A disc-at-once write from the cue sheet's start: the lead-in pregap before the first
// track is not kept; audio tracks take raw 2352-byte sectors, data tracks 2048-byte or
// checked raw mode 1 ones (scrambled where the cue sheet gives data form 00h).
bool WriteDiscAtOnce(CommandContext& ctx, int64_t lba, int64_t blocks, uint32_t blockSize) {
  MediumState& s = ctx.state;
  constexpr Sense kIllegalMode{0x05, 0x64, 0x00};
  for (int64_t i = 0; i < blocks; ++i) {
    int64_t b = lba + i;
    std::span<const uint8_t> sector = ctx.dataOut.subspan(size_t(i) * blockSize, blockSize);
    TrackState* track = nullptr;
    bool beforeFirst = true;
    for (TrackState& t : s.tracks) {
      if (t.session != s.sessionsClosed + 1) continue;
      if (b >= t.start) beforeFirst = false;
      if (b >= t.start && b < t.start + t.reservedSize) track = &t;
    }
    if (beforeFirst) continue;
    if (!track) return ctx.Fail(sense::kLbaOutOfRange), false;
    bool ok;
    if (track->audio) {
      if (blockSize != SectorImage::kAudioSectorSize) return ctx.Fail(kIllegalMode), false;
      ok = ctx.audio.Write(b, sector);
    } else if (blockSize == 2048) {
      ok = ctx.image.Write(b, sector);
    } else if (!track->scrambled) {
      if (!CheckMode1Sector(sector, b, false)) return ctx.Fail(kIllegalMode), false;
      ok = ctx.image.Write(b, sector.subspan(16, 2048));
    } else {
      std::vector<uint8_t> plain(sector.begin(), sector.end());
      ScrambleSector(plain);
      if (!CheckMode1Sector(plain, b, false)) return ctx.Fail(kIllegalMode), false;
      ok = ctx.image.Write(b, std::span<const uint8_t>(plain).subspan(16, 2048));
    }
    if (!ok) return ctx.Fail(sense::kWriteError), false;
    track->written = std::max(track->written, b - track->start + 1);
  }
  return true;
}

// A pseudo-overwrite of recorded blocks: the drive writes each cluster touched anew in
// the spare area and maps it there, so the data reads back at its own address.
bool Overwrite(CommandContext& ctx, int64_t lba, std::span<const uint8_t> data) {
  MediumState& s = ctx.state;
  const int64_t first = lba / 32, last = (lba + int64_t(data.size() / 2048) - 1) / 32;
  std::vector<int64_t> unmapped;
  for (int64_t cluster = first; cluster <= last; ++cluster)
    if (!std::binary_search(s.powMapped.begin(), s.powMapped.end(), cluster)) unmapped.push_back(cluster);
  constexpr Sense kNoSpareLeft{0x03, 0x32, 0x00};
  if (last - first + 1 > s.PowReplacementsLeft() || int64_t(unmapped.size()) > s.PowMapEntriesLeft() ||
      s.PowUpdatesLeft() == 0)
    return ctx.Fail(kNoSpareLeft), false;
  if (!ctx.image.Write(lba, data)) return ctx.Fail(sense::kWriteError), false;
  s.powReplaced += last - first + 1;
  ++s.powUpdates;
  std::vector<int64_t> mapped;
  std::merge(s.powMapped.begin(), s.powMapped.end(), unmapped.begin(), unmapped.end(), std::back_inserter(mapped));
  s.powMapped = std::move(mapped);
  return true;
}

}  // namespace

// WRITE(10): bytes 2-5 LBA, 7-8 blocks.
void Write(CommandContext& ctx) {
  MediumState& s = ctx.state;
  int64_t lba = int32_t(GetBe(ctx.cdb, 2, 4));
  int64_t blocks = GetBe(ctx.cdb, 7, 2);
  uint32_t blockSize = WriteBlockSize(ctx);
  if (blockSize == 0) return ctx.Fail(Sense{0x05, 0x64, 0x00});
  if (ctx.dataOut.size() != size_t(blocks) * blockSize) return ctx.Fail(sense::kInvalidField);
  if (blocks == 0) return;
  if (!ctx.model.Supports(s.profile) || !Writable(s)) return ctx.Fail(sense::kIncompatibleFormat);
  if (lba + blocks > s.capacity) return ctx.Fail(sense::kLbaOutOfRange);
  if (s.Sequential() && s.cueSheetSent) {
    if (lba != s.daoNext) return ctx.Fail(sense::kInvalidWriteAddress);
    if (!WriteDiscAtOnce(ctx, lba, blocks, blockSize)) return;
    s.daoNext += blocks;
    s.discStatus = 1;
    FillBuffer(ctx, int64_t(ctx.dataOut.size()));
    ctx.changed = true;
    return;
  }
  std::vector<uint8_t> user;
  std::span<const uint8_t> data = ctx.dataOut;
  if (blockSize != 2048) {  // raw mode 1 sectors: checked as the recorder encodes them, user data kept
    user.resize(size_t(blocks) * 2048);
    for (int64_t i = 0; i < blocks; ++i) {
      std::span<const uint8_t> raw = data.subspan(size_t(i) * blockSize, blockSize);
      if (!CheckMode1Sector(raw, lba + i, false)) return ctx.Fail(Sense{0x05, 0x64, 0x00});
      std::copy_n(raw.begin() + 16, 2048, user.begin() + ptrdiff_t(i * 2048));
    }
    data = user;
  }
  if (s.Sequential() && !WritableTrackAt(s, lba) && s.PseudoOverwrite() && s.IsRecorded(lba, blocks)) {
    if (!Overwrite(ctx, lba, data)) return;
  } else if (s.Sequential()) {
    TrackState* track = WritableTrackAt(s, lba);
    if (!track) return ctx.Fail(sense::kInvalidWriteAddress);
    if (track->reservedSize > 0 && track->written + blocks > track->reservedSize)
      return ctx.Fail(sense::kInvalidWriteAddress);
    if (!ctx.image.Write(lba, data)) return ctx.Fail(sense::kWriteError);
    track->written += blocks;
    if (s.discStatus == 0) s.discStatus = 1;
  } else {
    if (lba < 0) return ctx.Fail(sense::kLbaOutOfRange);
    if (!ctx.image.Write(lba, data)) return ctx.Fail(sense::kWriteError);
    s.highestWritten = std::max(s.highestWritten, lba + blocks - 1);
  }
  FillBuffer(ctx, int64_t(ctx.dataOut.size()));
  ctx.changed = true;
}

// READ(6), READ(10), READ(12) of the recorded area in the selected block length.
void Read(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  int64_t lba, blocks;
  if (ctx.Byte(0) == 0x08) {
    lba = GetBe(ctx.cdb, 1, 3) & 0x1FFFFF;
    blocks = ctx.Byte(4) ? ctx.Byte(4) : 256;
  } else {
    lba = GetBe(ctx.cdb, 2, 4);
    blocks = ctx.Byte(0) == 0x28 ? GetBe(ctx.cdb, 7, 2) : GetBe(ctx.cdb, 6, 4);
  }
  if (blocks > 0x10000) return ctx.Fail(sense::kInvalidField);
  if (ctx.handle.blockLength != 2048) {
    ReadRawBlocks(ctx, lba, blocks);
    return;
  }
  int64_t end = s.Sequential() ? s.RecordedEnd() : (s.formatted ? s.capacity : 0);
  bool inside = lba + blocks <= end;
  if (s.Sequential() && inside) {
    for (int64_t b = lba; b < lba + blocks && inside; ++b)
      inside = std::any_of(s.tracks.begin(), s.tracks.end(),
                           [&](const TrackState& t) { return b >= t.start && b < t.start + t.written; });
  }
  if (!inside) return ctx.Fail(sense::kLbaOutOfRange);
  for (const TrackState& t : s.tracks)
    if (t.audio && lba < t.start + t.written && lba + blocks > t.start) return ctx.Fail(Sense{0x05, 0x64, 0x00});
  ctx.reply.resize(size_t(blocks) * 2048);
  if (!ctx.image.Read(lba, ctx.reply)) return ctx.Fail(sense::kUnrecoveredRead);
}

// Byte 1 bit 1: immediate.
void SynchronizeCache(CommandContext& ctx) {
  if (!ctx.image.Flush()) return ctx.Fail(sense::kWriteError);
  ctx.handle.bufferFillBytes = 0;
  MediumState& s = ctx.state;
  if (s.cueSheetSent && s.daoNext > 0) CloseSession(s, !NextSessionAllowed(s));
  if (DvdDiscAtOnceDone(s)) {
    for (TrackState& t : s.tracks)
      if (t.reserved && !t.closed) t.written = t.reservedSize;  // padded with zeros
    CloseSession(s, true);
  }
  if (ctx.Byte(1) & 2) StartLongOperation(ctx, "sync", 0x08);
  ctx.changed = true;
}

// Byte 1 bit 0 immediate; byte 2 function; bytes 4-5 track number.
void CloseTrackSession(CommandContext& ctx) {
  MediumState& s = ctx.state;
  uint8_t function = ctx.Byte(2) & 7;
  int number = int(GetBe(ctx.cdb, 4, 2));
  if (function == 0) {  // stop the long operation in progress
    if (!ctx.model.HasFeature(0x0035)) return ctx.Fail(sense::kInvalidField);
    if (s.longOp) s.longOp.reset();
    if (s.bgFormat == 2) s.bgFormat = 1;
    ctx.changed = true;
    return;
  }
  if (s.longOp) return ctx.Fail(LongOperationSense(*s.longOp, ctx.nowMs));
  if (!s.Sequential()) {
    // DVD+RW and BD-RE: 2 stops, 3 completes a background format. A restricted
    // overwrite DVD-RW has no track or session to close: accepted, nothing changes.
    if (s.profile != 0x1A && s.profile != 0x43 && s.profile != 0x13) return ctx.Fail(sense::kInvalidField);
    if (function == 2 && s.bgFormat == 2) s.bgFormat = 1;
    if (function == 3 && s.bgFormat >= 1) {
      s.bgFormat = 3;
      StartLongOperation(ctx, "format", 0x04);
    }
    ctx.changed = true;
    return;
  }
  if (function == 1) {
    if (number < 1 || size_t(number) > s.tracks.size()) return ctx.Fail(sense::kInvalidField);
    TrackState& t = s.tracks[size_t(number) - 1];
    if (t.closed || t.session != s.sessionsClosed + 1) return ctx.Fail(sense::kCommandSequence);
    if (t.written == 0 && !t.reserved) return;  // nothing recorded yet
    t.closed = true;
    bool last = size_t(number) == s.tracks.size();
    if (last) {
      TrackState next;
      next.session = t.session;
      next.start = NextTrackStart(s, t.start + std::max(t.written, t.reservedSize));
      if (next.start < s.capacity) s.tracks.push_back(next);
    }
    if (ctx.Byte(1) & 1) StartLongOperation(ctx, "close", 0x07);
  } else if (function == 2 || function == 3 || function == 5 || function == 6) {
    bool finalise = function == 5 || function == 6 || (function == 2 && !NextSessionAllowed(s)) ||
                    (function == 3 && s.profile != 0x2B);
    if (!CloseSession(s, finalise) && !CloseEmptySession(s, finalise)) return ctx.Fail(sense::kCommandSequence);
    if (ctx.Byte(1) & 1) StartLongOperation(ctx, "close", 0x07);
  } else {
    return ctx.Fail(sense::kInvalidField);
  }
  ctx.changed = true;
}

// Bytes 5-8: the size in blocks of a track reserved at the next writable address.
void ReserveTrack(CommandContext& ctx) {
  MediumState& s = ctx.state;
  int64_t size = GetBe(ctx.cdb, 5, 4);
  if (!s.Sequential() || s.discStatus == 2 || size == 0) return ctx.Fail(sense::kInvalidField);
  bool reservedOpen =
      std::any_of(s.tracks.begin(), s.tracks.end(), [&](const TrackState& t) { return t.reserved && !t.closed; });
  TrackState* open = s.OpenTrack();
  if (reservedOpen || !open || open->reservedSize != 0 || open->written != 0) return ctx.Fail(sense::kCommandSequence);
  if (!s.IsCd()) size = Align(size, IsBdProfile(s.profile) ? 32 : 16);
  if (open->start + size > s.capacity) return ctx.Fail(sense::kInvalidField);
  open->reservedSize = size;
  open->reserved = true;
  TrackState next;
  next.session = open->session;
  next.start = NextTrackStart(s, open->start + size);
  if (next.start < s.capacity) s.tracks.push_back(next);
  ctx.changed = true;
}

// Byte 1 bit 4: a parameter list follows (header: byte 1 flags FOV 80h, immediate 02h,
// stop 10h; bytes 2-3 length; then blocks, type x 4 + subtype, parameter).
void FormatUnit(CommandContext& ctx) {
  MediumState& s = ctx.state;
  bool hasList = ctx.Byte(1) & 0x10;
  if ((ctx.Byte(2) & 0x80) && !ctx.model.hdBurn) return ctx.Fail(sense::kInvalidField);
  uint8_t flags = 0, type = 0xFF;
  int64_t blocks = 0;
  if (hasList) {
    if (ctx.dataOut.size() < 4 || ctx.dataOut.size() != 4 + GetBe(ctx.dataOut, 2, 2))
      return ctx.Fail(sense::kParameterLength);
    flags = ctx.dataOut[1];
    if (ctx.dataOut.size() >= 12) {
      blocks = GetBe(ctx.dataOut, 4, 4);
      type = ctx.dataOut[8] >> 2;
    }
  } else if (!ctx.dataOut.empty()) {
    return ctx.Fail(sense::kParameterLength);
  }
  if (flags & 0x10) {  // stop a background format
    if (s.bgFormat == 2) s.bgFormat = 1;
    ctx.changed = true;
    return;
  }
  if (type == 0xFF) type = s.profile == 0x1A ? 0x26 : s.profile == 0x14 || s.profile == 0x13 ? 0x10 : 0x00;
  bool ok = (s.profile == 0x1A && type == 0x26) ||
            ((s.profile == 0x13 || s.profile == 0x14) && (type == 0x00 || type == 0x10 || type == 0x15)) ||
            (s.profile == 0x12 && (type == 0x00 || type == 0x01)) ||
            (s.profile == 0x43 && (type == 0x00 || type == 0x30 || type == 0x31)) ||
            (s.profile == 0x41 && (type == 0x00 || type == 0x32) && s.discStatus == 0 && s.spareClusters == 0);
  if (!ok) return ctx.Fail(sense::kInvalidParameter);
  if (!ctx.model.Supports(s.profile)) return ctx.Fail(sense::kCannotFormat);
  if (s.profile == 0x1A) {
    s.formatted = true;
    s.discStatus = 2;
    s.bgFormat = 2;
    // Done when next looked at, unless a fault gives the background format a duration.
    auto shape = ctx.handle.longOpShapes.find("bgformat");
    s.bgFormatEndMs = shape == ctx.handle.longOpShapes.end() ? ctx.nowMs
                      : shape->second.durationMs < 0         ? INT64_MAX
                                                             : ctx.nowMs + shape->second.durationMs;
  } else if (s.profile == 0x13 || s.profile == 0x14) {
    s.profile = 0x13;
    s.formatted = true;
    s.tracks.clear();
    s.discStatus = 2;
  } else if (s.profile == 0x43 || s.profile == 0x12) {
    s.formatted = true;
    s.discStatus = 2;
    if (s.profile == 0x43 && blocks > 0) s.capacity = std::min<int64_t>(blocks, 12219392);
    // A DVD-RAM takes the size of a listed format of that type; others keep its size.
    if (s.profile == 0x12)
      for (const auto& [offered, offeredType] : DvdRamFormats(*s.Kind()))
        if (offered == blocks && offeredType == type) s.capacity = blocks;
  } else if (s.profile == 0x41) {
    // Spare areas for pseudo-overwrite: the parameter gives their size in clusters and
    // the user area is what is left (or the smaller size asked for). Parameter 0 takes
    // the user area asked for, as the format capacities list it, or the default spares.
    const int64_t whole = s.Kind()->capacity;
    int64_t spare = ctx.dataOut.size() >= 12 ? GetBe(ctx.dataOut, 9, 3) : 0;
    if (spare == 0) spare = blocks > 0 ? (whole - blocks / 32 * 32) / 32 : BdRDefaultSpareClusters(*s.Kind());
    int64_t user = whole - spare * 32;
    if (spare <= 0 || user <= 0) return ctx.Fail(sense::kInvalidParameter);
    s.spareClusters = spare;
    s.capacity = blocks > 0 ? std::min(user, blocks / 32 * 32) : user;
  }
  if (s.profile != 0x41) ctx.image.Clear();
  s.highestWritten = -1;
  if (flags & 0x02) StartLongOperation(ctx, "format", 0x04);
  ctx.changed = true;
}

// Byte 1: bit 4 immediate, bits 0-2 type (0 full, 1 minimal).
void Blank(CommandContext& ctx) {
  MediumState& s = ctx.state;
  uint8_t type = ctx.Byte(1) & 7;
  if (!(s.profile == 0x0A || s.profile == 0x13 || s.profile == 0x14)) return ctx.Fail(sense::kIncompatibleFormat);
  if (type > 1) return ctx.Fail(sense::kInvalidField);
  s.MakeBlank();
  if (!ctx.image.Clear() || !ctx.audio.Clear()) return ctx.Fail(sense::kWriteError);
  if (ctx.Byte(1) & 0x10) StartLongOperation(ctx, "blank", 0x07);
  ctx.changed = true;
}

// 8-byte entries: CTL/ADR, TNO (00h lead-in, AAh lead-out), index, data form, SCMS, MSF.
void SendCueSheet(CommandContext& ctx) {
  MediumState& s = ctx.state;
  std::span<const uint8_t> cue = ctx.dataOut;
  if (!s.IsCd()) return ctx.Fail(sense::kInvalidOpcode);
  if (s.page05.size() < 3 || (s.page05[2] & 0x0F) != 2) return ctx.Fail(sense::kCommandSequence);
  if (cue.empty() || cue.size() % 8 != 0) return ctx.Fail(sense::kParameterLength);
  if (s.discStatus == 2 || !s.OpenTrack() || s.OpenTrack()->written != 0) return ctx.Fail(sense::kCommandSequence);
  static const uint8_t kForms[] = {0x00, 0x01, 0x10, 0x11, 0x14, 0x31, 0x34};
  auto lbaOf = [](std::span<const uint8_t> e) { return (int64_t(e[5]) * 60 + e[6]) * 75 + e[7] - 150; };
  size_t n = cue.size() / 8;
  TrackState* open = s.OpenTrack();
  if (open != &s.tracks.back()) return ctx.Fail(sense::kCommandSequence);
  int64_t base = open->start, leadOut = -1;
  std::vector<TrackState> tracks;
  int lastTno = 0;
  int previousTno = -1;
  int64_t previousLba = INT64_MIN, firstLba = INT64_MIN;
  for (size_t i = 0; i < n; ++i) {
    std::span<const uint8_t> e = cue.subspan(i * 8, 8);
    uint8_t adr = e[0] & 0x0F, tno = e[1];
    if (adr != 1 && adr != 2 && adr != 3) return ctx.Fail(sense::kInvalidParameter);
    if (adr != 1) continue;
    if (std::find(std::begin(kForms), std::end(kForms), e[3] & 0x3F) == std::end(kForms))
      return ctx.Fail(sense::kInvalidParameter);
    int order = tno == 0xAA ? 100 : tno;
    if ((previousTno < 0) != (tno == 0) || order < previousTno || (order == 100 && i + 1 != n))
      return ctx.Fail(sense::kInvalidParameter);
    int64_t lba = lbaOf(e);
    if (tno != 0 && lba < previousLba) return ctx.Fail(sense::kInvalidParameter);
    if (tno != 0) previousLba = lba;
    // The host's writes start at the first sectors it sends: after a first pregap the
    // drive generates (forms 01h, 14h, 34h), at index 1.
    bool generated = (e[3] & 0x3F) == 0x01 || (e[3] & 0x3F) == 0x14 || (e[3] & 0x3F) == 0x34;
    if (tno == 1 && firstLba == INT64_MIN && !generated) firstLba = lba;
    if (tno == 0xAA) leadOut = base + lba;
    if (tno != 0 && tno != 0xAA && e[2] == 1 && tno != lastTno) {
      TrackState track;
      track.session = open->session;
      track.start = base + lba;
      track.audio = !(e[0] & 0x40);
      track.scrambled = !track.audio && (e[3] & 0x3F) == 0x00;
      tracks.push_back(track);
      lastTno = tno;
    }
    previousTno = order;
  }
  if (previousTno != 100 || firstLba == INT64_MIN || tracks.empty()) return ctx.Fail(sense::kInvalidParameter);
  for (size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].reservedSize = (i + 1 < tracks.size() ? tracks[i + 1].start : leadOut) - tracks[i].start;
    if (tracks[i].reservedSize <= 0) return ctx.Fail(sense::kInvalidParameter);
  }
  if (leadOut > s.capacity) return ctx.Fail(sense::kInvalidParameter);
  s.cueSheet.assign(cue.begin(), cue.end());
  s.cueSheetSent = true;
  s.daoNext = base + firstLba;
  s.tracks.pop_back();  // the invisible track gives way to the cue sheet's tracks
  s.tracks.insert(s.tracks.end(), tracks.begin(), tracks.end());
  ctx.changed = true;
}

}  // namespace fenwix::platform::vrec
