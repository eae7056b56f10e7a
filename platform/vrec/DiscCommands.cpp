// Disc, track, TOC and capacity reports.

#include <algorithm>
#include <cstdio>

#include "platform/vrec/CommandContext.h"

namespace fenwix::platform::vrec {

namespace {

// The ATIP lead-in start of a CD as a (negative) LBA in the lead-in.
int64_t AtipLeadIn(const MediumState& s) {
  int64_t frames = ParseMsf(s.atip);
  if (frames < 0) frames = ParseMsf(s.Kind()->manufacturer);
  return frames - 450000 - 150;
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
  bool invisible;       // the track that grows to the end of the disc
  int64_t recordedEnd;  // one past what the TOC and READ CAPACITY count of the track
};

// A track a real drive reports: DVD-R and BD-R tracks are incremental (packet bit),
// closed DVD+R tracks carry the reserved bit, a closed reservation keeps its size.
std::vector<TrackView> Tracks(const MediumState& s) {
  std::vector<TrackView> out;
  if (!s.Sequential()) {
    int blocking = IsBdProfile(s.profile) ? 32 : 16;
    if (s.UnformattedPlusRw()) {  // an invisible incremental track over the whole disc
      out.push_back(
          {1, 1, 0, s.capacity, s.capacity, 0, 0, true, false, false, true, false, false, blocking, 4, true, 0});
      return out;
    }
    out.push_back({1, 1, 0, s.capacity, 0, 0, s.highestWritten, false, false, false, true, true, false, blocking, 7,
                   false, s.capacity});
    return out;
  }
  for (size_t i = 0; i < s.tracks.size(); ++i) {
    const TrackState& t = s.tracks[i];
    TrackView v{};
    v.number = int(i) + 1;
    v.session = t.session;
    v.start = t.start;
    v.reserved = t.reserved || (t.closed && s.IsDvdPlusSequential());
    v.audio = t.audio;
    v.blank = t.written == 0;
    v.lastRecorded = t.written > 0 ? t.start + t.written - 1 : 0;
    v.nwaValid = !t.closed && s.discStatus != 2 && t.session == s.sessionsClosed + 1 &&
                 (t.reservedSize == 0 || t.written < t.reservedSize);
    v.invisible = !t.closed && t.reservedSize == 0;
    v.nwa = v.nwaValid ? t.start + t.written : 0;
    if (t.reservedSize > 0)
      v.size = t.reservedSize;
    else if (t.closed)
      v.size = t.written;
    else
      v.size = s.capacity - t.start;
    v.free = t.closed ? 0 : std::max<int64_t>(0, v.size - t.written);
    // A DVD-R reservation stays incremental until it is written.
    const bool reservedIncremental = !t.reserved || (t.written == 0 && !t.closed);
    v.packet = s.IsCd() ? !t.closed : s.IsDvdMinusSequential() ? reservedIncremental : IsBdProfile(s.profile);
    // A DVD-R reservation closed after a few blocks ends, for the TOC and READ CAPACITY,
    // where its writing ended.
    v.recordedEnd = s.IsDvdMinusSequential() && t.closed && t.reserved ? t.start + t.written : t.start + v.size;
    v.trackMode = t.audio ? 0 : s.IsDvdMinusSequential() ? 5 : 4;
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

// Pseudo-overwrite resources (data type 010b, in byte 2 bits 5-7 as MMC-6 lays it out)
// of a BD-R formatted with spare areas: replacements, reallocation map entries and
// updates left.
void PowResources(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  if (!s.PseudoOverwrite()) return ctx.Fail(sense::kInvalidField);
  std::vector<uint8_t> out(16, 0);
  PutBe(out, 0, 2, 14);
  out[2] = 0x02 << 5;
  PutBe(out, 4, 4, uint64_t(s.PowReplacementsLeft()));
  PutBe(out, 8, 4, uint64_t(s.PowMapEntriesLeft()));
  PutBe(out, 12, 4, uint64_t(s.PowUpdatesLeft()));
  ctx.reply = out;
}

// Standard disc information (type 000b).
void ReadDiscInformation(CommandContext& ctx) {
  uint8_t type = ctx.Byte(1) & 7;
  if (type == 2) return PowResources(ctx);
  if (type != 0) return ctx.Fail(sense::kInvalidField);
  const MediumState& s = ctx.state;
  auto kind = s.Kind();
  std::vector<uint8_t> out(34, 0);
  PutBe(out, 0, 2, 32);
  int status = s.ReportedDiscStatus();
  out[2] = uint8_t((kind->erasable ? 0x10 : 0) | (s.LastSessionState() << 2) | status);
  int sessions = s.SessionCount();
  int tracks = s.Sequential() ? int(s.tracks.size()) : 1;
  int firstInLast = s.Sequential() ? s.FirstTrackInLastSession() : 1;
  out[3] = 1;
  out[4] = uint8_t(sessions);
  out[5] = uint8_t(firstInLast);
  out[6] = uint8_t(tracks);
  out[7] = uint8_t((s.unrestrictedUse ? 0x20 : 0) | (s.profile == 0x1A ? s.bgFormat : 0));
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
    PutMsf(out, 21, s.capacity);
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
  // A blank DVD+RW's invisible track answers FFh without a valid next writable address.
  const bool overwrite = !ctx.state.Sequential();
  for (const TrackView& t : tracks) {
    if (type == 0 && int64_t(address) >= t.start && int64_t(address) < t.start + std::max<int64_t>(t.size, 1))
      found = &t;
    if (type == 1 && (uint32_t(t.number) == address || (address == 0xFF && (t.nwaValid || overwrite) && t.invisible)))
      found = &t;
    if (type == 2 && uint32_t(t.session) == address && !found) found = &t;
  }
  // A closed sequential disc answers FFh with its last track.
  if (type == 1 && address == 0xFF && !found && ctx.state.Sequential() && !tracks.empty()) found = &tracks.back();
  if (type == 3 || !found) return ctx.Fail(sense::kInvalidField);
  ctx.reply = TrackInformation(*found);
}

namespace {

// Format 4 of READ TOC: the ATIP of a CD.
void ReadAtip(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  if (!s.IsCd()) return ctx.Fail(sense::kInvalidField);
  std::vector<uint8_t> out(28, 0);
  PutBe(out, 0, 2, 26);
  const bool rw = s.profile == 0x0A;
  const uint8_t sub = rw ? s.Kind()->atipSubType : 0;
  // Bytes 4 and 6 are the disc's ATIP special information bits as recorded, so the
  // reference speed is the disc's own code, not a speed. A CD-RW's writing power and
  // A1-A3 bytes are those published ATIP replies of a high-speed and an ultra-speed
  // disc give (ultra speed+: the ultra-speed disc's, chosen). Reference speed: code 2
  // (4x, as MMC-3 codes it) on a high-speed disc (chosen); 0 on an ultra-speed one, as
  // a published reply decodes it. The field is a CD-RW's only: a CD-R gives 0 there,
  // with power 5, sub type 0 and no A1-A3 (chosen).
  struct Atip {
    uint8_t power, referenceSpeed, a1[3], a2[3], a3[3];
  };
  static const Atip kCdR = {5, 0, {}, {}, {}};
  static const Atip kHighSpeed = {2, 2, {0x24, 0x2C, 0xDC}, {0x14, 0xA4, 0x4A}, {0x04, 0xC4, 0x80}};
  static const Atip kUltraSpeed = {1, 0, {0x66, 0x4A, 0x99}, {0x38, 0x80, 0x00}, {0x04, 0xC4, 0xA0}};
  const Atip& disc = !rw ? kCdR : sub >= 2 ? kUltraSpeed : kHighSpeed;
  out[4] = uint8_t(0x80 | disc.power << 4 | disc.referenceSpeed);
  out[5] = s.unrestrictedUse ? 0x40 : 0;
  // CD-RW: its sub type and A1, A2 and A3 valid.
  out[6] = uint8_t(0x80 | (rw ? 0x40 | (sub << 3) | 0x07 : 0));
  PutMsf(out, 8, AtipLeadIn(s));
  PutMsf(out, 12, s.capacity);
  for (int i = 0; i < 3; ++i) {
    out[16 + i] = disc.a1[i];
    out[20 + i] = disc.a2[i];
    out[24 + i] = disc.a3[i];
  }
  ctx.reply = out;
}

}  // namespace

// Formats 0 (TOC), 1 (session info) and 4 (ATIP); byte 1 bit 1 asks for MSF addresses.
void ReadToc(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  bool msf = ctx.Byte(1) & 2;
  uint8_t format = ctx.Byte(2) & 0x0F;
  if (format == 4) return ReadAtip(ctx);
  std::vector<TrackView> tracks = Tracks(s);
  std::vector<TrackView> recorded;
  // A DVD's TOC holds closed sessions only; a DVD+RW has none before its first format.
  const bool dvd = !s.IsCd() && !IsBdProfile(s.profile);
  for (const TrackView& t : tracks)
    if (!t.blank && !t.nwaValid && (!dvd || t.session <= s.sessionsClosed)) recorded.push_back(t);
  if (!s.Sequential() && !s.UnformattedPlusRw()) recorded = tracks;
  if (recorded.empty()) return ctx.Fail(sense::kInvalidField);
  // ADR 1; control 4 (data) on CDs, DVD-R/-RW and DVD+RW, 7 (data, recorded
  // incrementally, copy permitted) on DVD+R, as most published drive replies give.
  const bool plusR = s.profile == 0x1B || s.profile == 0x2B;
  uint8_t control = plusR ? 0x17 : 0x14;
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
  add(0xAA, recorded.back().recordedEnd, recorded.back().audio);
  PutBe(out, 0, 2, out.size() - 2);
  ctx.reply = out;
}

// One past the recorded data of a sequential DVD's closed sessions (0: none closed): a
// DVD-R reservation counts what was written of it, a DVD+R one its whole size.
int64_t ClosedSessionsEnd(const MediumState& s) {
  int64_t end = 0;
  for (const TrackState& t : s.tracks)
    if (t.session <= s.sessionsClosed && t.written > 0)
      end = std::max(end, t.start + (s.IsDvdMinusSequential() ? t.written : std::max(t.written, t.reservedSize)));
  return end;
}

// The last LBA of the recorded data. A DVD counts closed sessions only, a DVD+RW
// before its first format answers 0, and a BD-R formatted with spare areas its user area.
void ReadCapacity(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  int64_t last;
  if (!s.Sequential() || s.spareClusters > 0) {
    last = s.UnformattedPlusRw() ? 0 : s.capacity - 1;
  } else if (!s.IsCd() && !IsBdProfile(s.profile)) {
    last = ClosedSessionsEnd(s) - 1;
  } else {
    last = s.RecordedEnd() - 1;
  }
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
  bool formatted = !s.Sequential() ? s.formatted : s.profile == 0x13 || s.spareClusters > 0;
  add(s.capacity, formatted ? 2 : 1, 2048);
  const int64_t bdUnformatted = s.Kind()->capacity;
  switch (s.profile) {
    case 0x1A: add(s.capacity, 0x26 << 2, 0); break;
    case 0x13:
    case 0x14:
      // Full format (block length), then full and quick (ECC block of 16), as published
      // DVD-RW replies list them.
      add(s.capacity, 0x00, 2048);
      add(s.capacity, 0x10 << 2, 16);
      add(s.capacity, 0x15 << 2, 16);
      break;
    case 0x12:
      for (const auto& [blocks, type] : DvdRamFormats(*s.Kind())) add(blocks, uint8_t(type << 2), 2048);
      break;
    case 0x43:
      add(11826176, 0x00, 0x3000);
      add(11826176, 0x30 << 2, 0x3000);
      add(12219392, 0x31 << 2, 2048);  // without spare areas: the parameter is the block length
      break;
    case 0x41: {
      // With the disc's default spare areas (ISA and OSA, in clusters), then the user
      // areas the drive offers for sequential recording with pseudo-overwrite: default,
      // larger and smaller spares, each with parameter 0 as real drives list them.
      const int64_t spare = BdRDefaultSpareClusters(*s.Kind());
      add(bdUnformatted - spare * 32, 0x00, uint32_t(spare));
      for (int64_t other : BdRSpareChoices(*s.Kind())) add(bdUnformatted - other * 32, 0x32 << 2, 0);
      break;
    }
    default: break;
  }
  out[3] = uint8_t(out.size() - 4);
  ctx.reply = out;
}

struct StructureEntry {
  uint8_t format;
  bool sendable, readable;
  uint16_t length;  // of the structure, header excluded
};

// The structures the disc in the tray answers (and those the host may send it).
std::vector<StructureEntry> Structures(const MediumState& s) {
  if (IsBdProfile(s.profile)) {
    std::vector<StructureEntry> bd = {{0x00, false, true, 4096}};
    if (s.PseudoOverwrite()) bd.push_back({0x0A, false, true, 12});  // spare areas
    bd.push_back({0xFF, false, true, 0xFFFF});
    return bd;
  }
  std::vector<StructureEntry> out = {{0x00, false, true, 2048}, {0x01, false, true, 4}, {0x04, false, true, 2048}};
  if (s.IsDvdMinusSequential()) {
    out.push_back({0x0E, false, true, 40});
    out.push_back({0x0F, true, false, 22});
    out.push_back({0x10, false, true, 2048});
  }
  if (s.profile == 0x1A || s.IsDvdPlusSequential()) out.push_back({0x11, false, true, 256});
  if (s.profile == 0x12) out.push_back({0x0A, false, true, 12});
  if (Dual(s.profile)) out.push_back({0x20, true, true, 8});
  if (s.profile == 0x12) out.push_back({0xC0, false, true, 4});
  out.push_back({0xFF, false, true, 0xFFFF});
  return out;
}

// Recorded DVDs carry their book type and version in the physical format (a DVD-R
// from its first written track on), blank ones book type 00h (DVD-ROM) there.
bool Recorded(const MediumState& s) {
  if (s.IsDvdMinusSequential())
    return std::any_of(s.tracks.begin(), s.tracks.end(), [](const TrackState& t) { return t.written > 0; });
  return s.Sequential() ? s.sessionsClosed > 0 || s.discStatus == 2 : s.formatted;
}

// The last sector (PSN) of the data area that 00h and 10h give. Mostly the data zone's
// end, past the writable blocks where a DVD-R/-RW keeps its legacy lead-out. A DVD-R's
// lead-in copy (10h) ends it where the last closed border-out starts. Its physical
// format (00h), and a DVD-RW's, as published replies of several drives give it: 0 once
// written before any border is closed (the published "0" may be any value up to
// 030000h: 0 is chosen); 0307FCh while the disc stays appendable after a border, a
// closed border of 16 blocks or of thousands alike; the last recorded sector once the
// disc is closed. A blank disc keeps the data zone's end (chosen).
int64_t DataAreaEnd(const MediumState& s, uint8_t format) {
  constexpr int64_t kDataStart = 0x030000;
  const bool minus = s.profile == 0x11 || s.profile == 0x14;
  const int64_t closedEnd = ClosedSessionsEnd(s);
  if (minus && format == 0x00 && Recorded(s)) {
    if (s.discStatus == 2) return kDataStart + closedEnd - 1;
    return closedEnd > 0 ? 0x0307FC : 0;
  }
  if (s.profile == 0x11 && format == 0x10 && closedEnd > 0) return kDataStart + closedEnd - 1;
  return kDataStart + s.DataZone() - 1;
}

namespace {

// Format 00h of a BD: its disc information.
std::vector<uint8_t> BdDiscInformation(const MediumState& s) {
  auto kind = s.Kind();
  std::vector<uint8_t> out(4 + 4096, 0);
  size_t u = 4;
  out[u] = 'D';
  out[u + 1] = 'I';
  out[u + 12] = uint8_t((kind->layers << 4) | 1);
  PutText(out, u + 8, 3, s.profile == 0x41 ? "BDR" : "BDW");
  PutText(out, u + 100, 6, kind->manufacturer);
  PutText(out, u + 106, 3, "001");
  out[u + 109] = 0x20;  // time stamp
  out[u + 110] = 0x26;
  out[u + 111] = 0x01;  // product revision
  return out;
}

// Formats 00h and 10h of a DVD: its physical format information; 10h is the lead-in's
// copy, with the same fields.
std::vector<uint8_t> DvdPhysicalFormat(const MediumState& s, uint8_t format) {
  auto kind = s.Kind();
  std::vector<uint8_t> out(4 + 2048, 0);
  // A DVD-R's lead-in copy keeps DVD-ROM's book type, as real drives answer.
  const bool recorded = Recorded(s) && !(format == 0x10 && s.profile == 0x11);
  out[4] = recorded ? uint8_t(kind->bookType << 4 | kind->bookVersion) : 0x00;
  out[5] = uint8_t((kind->small ? 0x10 : 0) | 0x02);
  out[6] = uint8_t((Dual(s.profile) ? 0x20 | 0x10 : 0) | (kind->erasable ? 0x04 : 0x02));  // dual layers: OTP
  PutBe(out, 8, 4, 0x030000);
  int64_t layer0 = Dual(s.profile) ? (s.layerBreak > 0 ? s.layerBreak : s.capacity / 2) : s.capacity;
  PutBe(out, 12, 4, uint64_t(DataAreaEnd(s, format)));
  PutBe(out, 16, 4, uint64_t(0x030000 + layer0 - 1));
  // A DVD+R carries its media identity from blank on, a DVD+RW once formatted.
  if ((recorded && s.profile == 0x1A) || s.IsDvdPlusSequential()) {
    PutText(out, 23, 8, kind->manufacturer);
    PutText(out, 31, 3, s.profile == 0x1A ? "W01" : "R01");
    out[34] = 1;
  }
  return out;
}

}  // namespace

// Byte 1: media type (0 DVD, 1 BD); byte 6 layer; byte 7 format.
void ReadDiscStructure(CommandContext& ctx) {
  const MediumState& s = ctx.state;
  uint8_t media = ctx.Byte(1) & 0x0F, format = ctx.Byte(7);
  auto kind = s.Kind();
  bool bd = IsBdProfile(s.profile);
  if (s.IsCd() || (media == 1) != bd) return ctx.Fail(Sense{0x05, 0x30, 0x02});
  std::vector<StructureEntry> list = Structures(s);
  if (std::none_of(list.begin(), list.end(), [&](const StructureEntry& e) { return e.format == format && e.readable; }))
    return ctx.Fail(sense::kInvalidField);
  std::vector<uint8_t> out;
  if (format == 0xFF) {
    out.assign(4, 0);
    for (const StructureEntry& e : list) {
      std::vector<uint8_t> d(4, 0);
      d[0] = e.format;
      d[1] = uint8_t((e.sendable ? 0x80 : 0) | (e.readable ? 0x40 : 0));
      PutBe(d, 2, 2, e.length);
      out.insert(out.end(), d.begin(), d.end());
    }
  } else if (bd && format == 0x0A) {  // spare clusters free and allocated
    out.assign(4 + 12, 0);
    PutBe(out, 8, 4, uint64_t(s.PowReplacementsLeft()));
    PutBe(out, 12, 4, uint64_t(s.spareClusters));
  } else if (bd && format == 0x00) {
    out = BdDiscInformation(s);
  } else if (format == 0x00 || format == 0x10) {
    out = DvdPhysicalFormat(s, format);
  } else if (format == 0x01) {
    out.assign(8, 0);
  } else if (format == 0xC0) {  // write protection: none on a bare disc
    out.assign(4 + 4, 0);
  } else if (format == 0x0A) {  // DVD-RAM spare areas: none used
    const int64_t supplementary = std::max<int64_t>(0, kind->capacity + kDvdRamSupplementarySpare - s.capacity);
    out.assign(4 + 12, 0);
    PutBe(out, 4, 4, uint64_t(kDvdRamPrimarySpare));
    PutBe(out, 8, 4, uint64_t(supplementary));
    PutBe(out, 12, 4, uint64_t(supplementary));
  } else if (format == 0x04 || format == 0x11) {
    out.assign(4 + (format == 0x04 ? 2048 : 256), 0);
    if (format == 0x11) {
      PutText(out, 23, 8, kind->manufacturer);
      PutText(out, 31, 3, s.profile == 0x1A ? "W01" : "R01");
      out[34] = 1;
    }
  } else if (format == 0x0E) {
    // Pre-pit fields of eight bytes from byte 4, each led by its field number; the
    // manufacturer id fills fields 3 and 4 (bytes 21-26 and 29-34).
    out.assign(4 + 40, 0);
    for (uint8_t field = 1; field <= 5; ++field) out[4 + 8 * (field - 1)] = field;
    PutText(out, 21, 6, kind->manufacturer.substr(0, 6));
    PutText(out, 29, 6, kind->manufacturer.size() > 6 ? kind->manufacturer.substr(6) : "");
  } else {  // 20h: the layer 0 data zone capacity, fixed once anything was written
    out.assign(4 + 8, 0);
    out[4] = s.discStatus != 0 ? 0x80 : 0;
    PutBe(out, 8, 4, uint64_t(s.layerBreak > 0 ? s.layerBreak : s.capacity / 2));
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
