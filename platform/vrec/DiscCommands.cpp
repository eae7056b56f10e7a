// Disc, track, TOC and capacity reports.

#include <algorithm>
#include <cstdio>

#include "platform/vrec/CommandContext.h"

namespace fenwix::platform::vrec {

namespace {

constexpr int64_t kLeadOutFramesCd80 = 359849;  // LBA of 79:59:74

// The ATIP lead-in start of a CD medium, from its manufacturer code "MMmSSsFFf".
int64_t AtipLeadIn(const MediumState& s) {
  int m = 97, sec = 26, f = 66;
  if (auto kind = s.Kind()) std::sscanf(kind->manufacturer.c_str(), "%dm%ds%df", &m, &sec, &f);
  return (int64_t(m) * 60 + sec) * 75 + f - 450000 - 150;  // a negative LBA in the lead-in
}

void PutAddress(std::vector<uint8_t>& out, size_t at, int64_t lba, bool msf) {
  if (msf) {
    PutBe(out, at, 1, 0);
    PutMsf(out, at + 1, lba);
  } else {
    PutBe(out, at, 4, uint64_t(uint32_t(int32_t(lba))));
  }
}

struct TrackView {
  int number;
  int session;
  int64_t start, size, free, nwa, lastRecorded;
  bool blank, reserved, nwaValid, packet, fixedPackets, audio;
  int packetSize;
  uint8_t trackMode;
};

std::vector<TrackView> Tracks(const MediumState& s) {
  std::vector<TrackView> out;
  if (!s.Sequential()) {
    int blocking = IsBdProfile(s.profile) ? 32 : 16;
    out.push_back({1, 1, 0, s.capacity, 0, 0, s.highestWritten, false, false, false, true, true, false, blocking, 7});
    return out;
  }
  const TrackState* open = s.OpenTrack();
  for (size_t i = 0; i < s.tracks.size(); ++i) {
    const TrackState& t = s.tracks[i];
    TrackView v{};
    v.number = int(i) + 1;
    v.session = t.session;
    v.start = t.start;
    v.reserved = t.reserved;
    v.audio = t.audio;
    v.blank = t.written == 0;
    v.lastRecorded = t.written > 0 ? t.start + t.written - 1 : 0;
    v.nwaValid = &t == open;
    v.nwa = v.nwaValid ? t.start + t.written : 0;
    if (t.closed)
      v.size = t.written;
    else if (t.reservedSize > 0)
      v.size = t.reservedSize;
    else
      v.size = s.capacity - t.start;
    v.free = t.closed ? 0 : std::max<int64_t>(0, v.size - t.written);
    v.packet = !t.closed && (s.IsCd() || s.profile == 0x11 || s.profile == 0x14 || s.profile == 0x15);
    v.trackMode = t.audio ? 0 : (s.profile == 0x11 || s.profile == 0x14 || s.profile == 0x15) ? 5 : 4;
    out.push_back(v);
  }
  return out;
}

std::vector<uint8_t> TrackInformation(const TrackView& v) {
  std::vector<uint8_t> out(48, 0);
  PutBe(out, 0, 2, 46);
  out[2] = uint8_t(v.number);
  out[3] = uint8_t(v.session);
  out[5] = v.trackMode;
  out[6] = uint8_t((v.reserved ? 0x80 : 0) | (v.blank ? 0x40 : 0) | (v.packet ? 0x20 : 0) |
                   (v.fixedPackets ? 0x10 : 0) | 0x01);
  const bool lraValid = !v.blank && v.lastRecorded >= 0;
  out[7] = uint8_t((v.nwaValid ? 1 : 0) | (lraValid ? 2 : 0));
  PutBe(out, 8, 4, uint64_t(v.start));
  PutBe(out, 12, 4, uint64_t(v.nwa));
  PutBe(out, 16, 4, uint64_t(v.free));
  PutBe(out, 20, 4, uint64_t(v.packetSize));
  PutBe(out, 24, 4, uint64_t(v.size));
  PutBe(out, 28, 4, uint64_t(lraValid ? v.lastRecorded : 0));
  out[32] = uint8_t(v.number >> 8);
  out[33] = uint8_t(v.session >> 8);
  return out;
}

bool Dual(int profile) { return profile == 0x15 || profile == 0x16 || profile == 0x2B; }

}  // namespace

// Standard disc information (type 000b).
void ReadDiscInformation(CommandContext& ctx) {
  if ((ctx.Byte(1) & 7) != 0) return ctx.Fail(sense::kInvalidField);
  const MediumState& s = ctx.state;
  auto kind = s.Kind();
  std::vector<uint8_t> out(34, 0);
  PutBe(out, 0, 2, 32);
  out[2] = uint8_t((kind->erasable ? 0x10 : 0) | (s.LastSessionState() << 2) | s.discStatus);
  int sessions = s.SessionCount();
  int tracks = s.Sequential() ? int(s.tracks.size()) : 1;
  int firstInLast = s.Sequential() ? s.FirstTrackInLastSession() : 1;
  out[3] = 1;
  out[4] = uint8_t(sessions);
  out[5] = uint8_t(firstInLast);
  out[6] = uint8_t(tracks);
  out[7] = uint8_t(0x20 | (s.profile == 0x1A ? s.bgFormat : 0));  // URU
  out[9] = uint8_t(sessions >> 8);
  out[10] = uint8_t(firstInLast >> 8);
  out[11] = uint8_t(tracks >> 8);
  const TrackState* open = s.OpenTrack();
  if (s.discStatus == 2 || (s.Sequential() && !open)) {
    PutBe(out, 16, 4, 0xFFFFFFFF);
    PutBe(out, 20, 4, 0xFFFFFFFF);
  } else if (s.IsCd()) {
    int64_t leadIn = s.discStatus == 0 ? AtipLeadIn(s) : open->start - 150 - 4500;
    PutMsf(out, 17, leadIn);
    PutMsf(out, 21, kLeadOutFramesCd80);
  } else {
    PutBe(out, 16, 4, uint64_t(open ? open->start : 0));
    PutBe(out, 20, 4, uint64_t(s.capacity));
  }
  ctx.reply = out;
}

// Address type (byte 1 bits 0-1): 0 LBA, 1 track number (FFh: the invisible track, which
// a random-access disc does not have), 2 session.
void ReadTrackInformation(CommandContext& ctx) {
  uint8_t type = ctx.Byte(1) & 3;
  uint32_t address = GetBe(ctx.cdb, 2, 4);
  std::vector<TrackView> tracks = Tracks(ctx.state);
  const TrackView* found = nullptr;
  for (const TrackView& t : tracks) {
    if (type == 0 && int64_t(address) >= t.start && int64_t(address) < t.start + std::max<int64_t>(t.size, 1))
      found = &t;
    if (type == 1 && (uint32_t(t.number) == address || (address == 0xFF && t.nwaValid))) found = &t;
    if (type == 2 && uint32_t(t.session) == address && !found) found = &t;
  }
  // A closed sequential disc answers FFh with its last track.
  if (type == 1 && address == 0xFF && !found && ctx.state.Sequential() && !tracks.empty()) found = &tracks.back();
  if (type == 3 || !found) return ctx.Fail(sense::kInvalidField);
  ctx.reply = TrackInformation(*found);
}

// Formats 0 (TOC), 1 (session info) and 4 (ATIP); byte 1 bit 1 asks for MSF addresses.
void ReadToc(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  bool msf = ctx.Byte(1) & 2;
  uint8_t format = ctx.Byte(2) & 0x0F;
  std::vector<TrackView> tracks = Tracks(s);
  std::vector<TrackView> recorded;
  for (const TrackView& t : tracks)
    if (!t.blank && !t.nwaValid) recorded.push_back(t);
  if (!s.Sequential()) recorded = tracks;
  if (format == 4) {
    if (!s.IsCd()) return ctx.Fail(sense::kInvalidField);
    std::vector<uint8_t> out(28, 0);
    PutBe(out, 0, 2, 26);
    out[4] = 0x80 | 0x50 | 0x05;  // target power, reference speed
    out[5] = 0x40;                 // URU
    out[6] = uint8_t(0x80 | (s.profile == 0x0A ? 0x40 : 0) | 0x04);
    PutMsf(out, 8, AtipLeadIn(s));
    PutMsf(out, 12, kLeadOutFramesCd80);
    ctx.reply = out;
    return;
  }
  if (recorded.empty()) return ctx.Fail(sense::kInvalidField);
  uint8_t control = 0x14;
  if (format == 1) {
    int lastComplete = s.discStatus == 2 ? s.sessionsClosed : std::max(1, s.sessionsClosed);
    const TrackView* first = &recorded.front();
    for (const TrackView& t : recorded)
      if (t.session == lastComplete) {
        first = &t;
        break;
      }
    std::vector<uint8_t> out(12, 0);
    PutBe(out, 0, 2, 10);
    out[2] = 1;
    out[3] = uint8_t(lastComplete);
    out[5] = control;
    out[6] = uint8_t(first->number);
    PutAddress(out, 8, first->start, msf);
    ctx.reply = out;
    return;
  }
  if (format != 0) return ctx.Fail(sense::kInvalidField);
  uint8_t from = ctx.Byte(6);
  std::vector<uint8_t> out(4, 0);
  out[2] = uint8_t(recorded.front().number);
  out[3] = uint8_t(recorded.back().number);
  auto add = [&](int number, int64_t lba, bool audio) {
    std::vector<uint8_t> d(8, 0);
    d[1] = audio ? 0x10 : control;
    d[2] = uint8_t(number);
    PutAddress(d, 4, lba, msf);
    out.insert(out.end(), d.begin(), d.end());
  };
  for (const TrackView& t : recorded)
    if (t.number >= from) add(t.number, t.start, t.audio);
  add(0xAA, recorded.back().start + recorded.back().size, recorded.back().audio);
  PutBe(out, 0, 2, out.size() - 2);
  ctx.reply = out;
}

void ReadCapacity(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  int64_t last = s.Sequential() ? s.RecordedEnd() - 1 : s.capacity - 1;
  std::vector<uint8_t> out(8, 0);
  PutBe(out, 0, 4, uint64_t(std::max<int64_t>(last, 0)));
  PutBe(out, 4, 4, 2048);
  ctx.reply = out;
}

// Capacity list header, the current descriptor (type 1 unformatted, 2 formatted), then
// the formats the medium takes (format type in bits 2-7 of byte 4).
void ReadFormatCapacities(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  std::vector<uint8_t> out(4, 0);
  auto add = [&](int64_t blocks, uint8_t byte4, uint32_t parameter) {
    std::vector<uint8_t> d(8, 0);
    PutBe(d, 0, 4, uint64_t(blocks));
    d[4] = byte4;
    PutBe(d, 5, 3, parameter);
    out.insert(out.end(), d.begin(), d.end());
  };
  bool formatted = !s.Sequential() ? s.formatted : s.profile == 0x13;
  add(s.capacity, formatted ? 2 : 1, 2048);
  switch (s.profile) {
    case 0x1A: add(s.capacity, 0x26 << 2, 0); break;
    case 0x13: case 0x14:
      add(s.capacity, 0x10 << 2, 16);
      add(s.capacity, 0x15 << 2, 16);
      break;
    case 0x12: add(s.capacity, 0x00, 2048); break;
    case 0x43:
      add(11826176, 0x00, 0x3000);
      add(11826176, 0x30 << 2, 0x3000);
      add(12219392, 0x31 << 2, 2048);  // without spare areas: the parameter is the block length
      break;
    case 0x41: add(12219392, 0x32 << 2, 0); break;
    default: break;
  }
  out[3] = uint8_t(out.size() - 4);
  ctx.reply = out;
}

// Byte 1: media type (0 DVD, 1 BD); byte 6 layer; byte 7 format.
void ReadDiscStructure(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  uint8_t media = ctx.Byte(1) & 0x0F, format = ctx.Byte(7);
  auto kind = s.Kind();
  bool bd = IsBdProfile(s.profile);
  if (format == 0xFF) {
    ctx.reply = {0, 2, 0, 0};
    return;
  }
  if (s.IsCd() || (media == 1) != bd) return ctx.Fail(Sense{0x05, 0x30, 0x02});
  std::vector<uint8_t> out;
  auto text = [&](size_t at, const std::string& value, size_t width) {
    for (size_t i = 0; i < width; ++i) out[at + i] = i < value.size() ? uint8_t(value[i]) : ' ';
  };
  if (bd && format == 0x00) {
    out.assign(4 + 4096, 0);
    size_t u = 4;
    out[u] = 'D';
    out[u + 1] = 'I';
    out[u + 8 + 4] = 0x11;  // one layer
    text(u + 8, s.profile == 0x41 ? "BDR" : "BDW", 3);
    text(u + 100, kind->manufacturer, 6);
    text(u + 106, "001", 3);
  } else if (!bd && format == 0x00) {
    out.assign(4 + 2048, 0);
    out[4] = uint8_t(kind->bookType << 4);
    out[5] = 0x02;
    out[6] = uint8_t((Dual(s.profile) ? 0x20 : 0) | (kind->erasable ? 0x04 : 0x02));
    PutBe(out, 8, 4, 0x030000);
    int64_t layer0 = Dual(s.profile) ? (s.layerBreak > 0 ? s.layerBreak : s.capacity / 2) : s.capacity;
    PutBe(out, 12, 4, uint64_t(0x030000 + s.capacity - 1));
    PutBe(out, 16, 4, uint64_t(0x030000 + layer0 - 1));
    if (s.profile == 0x1A || s.profile == 0x1B || s.profile == 0x2B) {
      text(23, kind->manufacturer, 8);
      text(31, s.profile == 0x1A ? "W01" : "R01", 3);
      out[34] = 1;
    }
  } else if (format == 0x01) {
    out.assign(8, 0);
  } else if (format == 0x04 || format == 0x11) {
    out.assign(4 + (format == 0x04 ? 2048 : 256), 0);
    if (format == 0x11) text(4 + 19, kind->manufacturer, 8);
  } else if (format == 0x0E && !bd) {
    // Pre-pit fields of eight bytes from byte 4, each led by its field number; the
    // manufacturer id fills fields 3 and 4 (bytes 21-26 and 29-34).
    out.assign(4 + 40, 0);
    for (uint8_t field = 1; field <= 5; ++field) out[4 + 8 * (field - 1)] = field;
    text(21, kind->manufacturer.substr(0, 6), 6);
    text(29, kind->manufacturer.size() > 6 ? kind->manufacturer.substr(6) : "", 6);
  } else {
    return ctx.Fail(sense::kInvalidField);
  }
  PutBe(out, 0, 2, out.size() - 2);
  ctx.reply = out;
}

// Format (byte 7) 0Fh: time stamp; 20h: layer boundary (L0 data zone capacity at 8-11).
void SendDiscStructure(CommandContext& ctx) {
  MediumState& s = ctx.state;
  uint8_t format = ctx.Byte(7);
  if (format == 0x0F) {
    if (ctx.dataOut.size() < 22) return ctx.Fail(sense::kParameterLength);
    std::string hex;
    char pair[3];
    for (uint8_t b : ctx.dataOut) {
      std::snprintf(pair, sizeof pair, "%02x", b);
      hex += pair;
    }
    s.timeStamp = hex;
  } else if (format == 0x20) {
    if (ctx.dataOut.size() != 12) return ctx.Fail(sense::kParameterLength);
    int64_t boundary = GetBe(ctx.dataOut, 8, 4);
    if (!Dual(s.profile) || s.discStatus != 0) return ctx.Fail(sense::kInvalidField);
    if (boundary % 16 != 0 || boundary == 0 || boundary > s.capacity / 2) return ctx.Fail(sense::kInvalidParameter);
    s.layerBreak = boundary;
  } else {
    return ctx.Fail(sense::kInvalidField);
  }
  ctx.changed = true;
}

// Key format (byte 10 bits 0-5) 08h: RPC state.
void ReportKey(CommandContext& ctx) {
  if ((ctx.Byte(10) & 0x3F) != 0x08) return ctx.Fail(sense::kInvalidField);
  ctx.reply = {0, 6, 0, 0, 0x45, 0xFE, 0x01, 0};  // region set, 4 vendor and 5 user changes left, RPC II
}

}  // namespace fenwix::platform::vrec
