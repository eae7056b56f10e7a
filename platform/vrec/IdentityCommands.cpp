// INQUIRY and the mode pages (01h error recovery, 05h write parameters, 2Ah capabilities).

#include <algorithm>

#include "platform/vrec/CommandContext.h"

namespace fenwix::platform::vrec {

namespace {

constexpr Sense kSavingNotSupported{0x05, 0x39, 0x00};

bool Writes(const DriveModel& m) { return m.writesCdR || m.writesCdRw || m.writesDvdR || m.writesDvdRam; }

// Write parameters as a drive has them at power-on: TAO data for CD, incremental for DVD.
std::vector<uint8_t> DefaultPage05(const MediumState& state, const DriveModel& model) {
  std::vector<uint8_t> p(0x34, 0);
  p[0] = 0x05;
  p[1] = 0x32;
  bool cd = IsCdProfile(state.profile) || state.profile == 0;
  p[2] = uint8_t((model.bufferUnderrunFree ? 0x40 : 0) | (cd ? 0x01 : 0x00));
  p[3] = cd ? 0x04 : 0x05;
  p[4] = 0x08;
  p[5] = cd ? 0 : 0x10;
  p[15] = 150;  // audio pause length
  return p;
}

std::vector<uint8_t> Page05(const CommandContext& ctx) {
  return ctx.state.page05.empty() ? DefaultPage05(ctx.state, ctx.model) : ctx.state.page05;
}

std::vector<uint8_t> Page01() { return {0x01, 0x0A, 0x80, 0x10, 0, 0, 0, 0, 0x10, 0, 0, 0}; }

std::vector<uint8_t> Page2A(const CommandContext& ctx) {
  const DriveModel& m = ctx.model;
  const MediumState& s = ctx.state;
  std::vector<int> speeds = m.pageWriteSpeedDescriptors ? ctx.WriteSpeeds() : std::vector<int>{};
  std::vector<uint8_t> p(32 + 4 * speeds.size(), 0);
  p[0] = 0x2A;
  p[1] = uint8_t(p.size() - 2);
  p[2] = uint8_t((m.readsCdR ? 1 : 0) | (m.readsCdRw ? 2 : 0) | 4 | (m.readsDvd ? 8 : 0) | (m.readsDvdR ? 0x10 : 0) |
                 (m.readsDvdRam ? 0x20 : 0));
  p[3] = uint8_t((m.writesCdR ? 1 : 0) | (m.writesCdRw ? 2 : 0) | (m.testWrite ? 4 : 0) | (m.writesDvdR ? 0x10 : 0) |
                 (m.writesDvdRam ? 0x20 : 0));
  // Audio play, mode 2 form 1 and 2, multisession; bit 7 BUF.
  p[4] = uint8_t(0x71 | (m.bufferUnderrunFree ? 0x80 : 0));
  p[5] = 0x7F;                                   // CD-DA, R-W, C2, ISRC, UPC; no bar code
  p[6] = uint8_t(0x29 | (s.locked ? 0x02 : 0));  // tray, eject, lock
  p[7] = 0x03;
  int maxWrite = 0;
  for (int v : ctx.WriteSpeeds()) maxWrite = std::max(maxWrite, v);
  PutBe(p, 8, 2, uint64_t(m.maxReadKBs));
  PutBe(p, 10, 2, 256);
  PutBe(p, 12, 2, uint64_t(m.bufferKB));
  PutBe(p, 14, 2, uint64_t(std::min(s.readSpeedKBs, m.maxReadKBs)));
  PutBe(p, 18, 2, uint64_t(maxWrite));
  int current = std::min(s.writeSpeedKBs, maxWrite);
  PutBe(p, 20, 2, uint64_t(current));
  PutBe(p, 22, 2, m.readsDvd ? 1 : 0);  // copy management revision of a DVD reader
  p[27] = s.rotation;
  PutBe(p, 28, 2, uint64_t(current));
  PutBe(p, 30, 2, speeds.size());
  for (size_t i = 0; i < speeds.size(); ++i) {
    p[32 + 4 * i + 1] = 0;  // CLV
    PutBe(p, 32 + 4 * i + 2, 2, uint64_t(speeds[i]));
  }
  return p;
}

// Page control 1: which bits MODE SELECT may change.
std::vector<uint8_t> Changeable(std::vector<uint8_t> page) {
  for (size_t i = 2; i < page.size(); ++i) page[i] = page[0] == 0x2A ? 0 : 0xFF;
  return page;
}

uint8_t MediumTypeByte(const MediumState& s) {
  if (s.trayOpen) return 0x71;
  if (!s.HasDisc()) return 0x70;
  if (s.profile == 0x09) return 0x10;
  if (s.profile == 0x0A) return 0x20;
  return 0;
}

bool ValidBlockLength(uint32_t length) {
  return length == 2048 || length == 2336 || length == 2352 || length == 2368 || length == 2448;
}

// The checks a recorder makes on page 05h for the medium in it.
bool Page05Acceptable(const CommandContext& ctx, std::span<const uint8_t> p) {
  if (p.size() < 0x34 - 2 + 2 || p[1] < 0x32) return false;
  uint8_t writeType = p[2] & 0x0F, trackMode = p[3] & 0x0F, blockType = p[4] & 0x0F;
  uint8_t multisession = p[3] >> 6;
  bool bufe = p[2] & 0x40, testWrite = p[2] & 0x10, fixedPackets = p[3] & 0x20;
  if (bufe && !ctx.model.bufferUnderrunFree) return false;
  if (testWrite && !ctx.model.testWrite) return false;
  if (multisession == 2) return false;
  if ((p[4] & 0x80) && !ctx.model.hdBurn) return false;  // HD-BURN recording
  int profile = ctx.state.profile;
  if (IsCdProfile(profile) || profile == 0) {
    if (writeType > 3) return false;
    if (trackMode != 0 && trackMode != 2 && trackMode != 4 && trackMode != 5 && trackMode != 6 && trackMode != 7)
      return false;
    if (blockType > 3 && blockType != 8 && blockType != 9 && blockType != 10 && blockType != 12 && blockType != 13)
      return false;
    if (p[8] != 0x00 && p[8] != 0x10 && p[8] != 0x20) return false;
  } else if (profile == 0x11 || profile == 0x13 || profile == 0x14 || profile == 0x15 || profile == 0x16) {
    if (writeType != 0 && writeType != 2) return false;
    if (blockType != 8) return false;
  }
  if (writeType == 0 && fixedPackets && GetBe(p, 10, 4) == 0) return false;
  return true;
}

void PutPages(CommandContext& ctx, uint8_t pageCode, uint8_t control, std::vector<uint8_t>& out) {
  auto add = [&](std::vector<uint8_t> page) {
    if (control == 1) page = Changeable(std::move(page));
    if (control == 2 && page[0] == 0x05) page = DefaultPage05(ctx.state, ctx.model);
    out.insert(out.end(), page.begin(), page.end());
  };
  bool all = pageCode == 0x3F;
  if (all || pageCode == 0x01) add(Page01());
  if ((all || pageCode == 0x05) && Writes(ctx.model)) add(Page05(ctx));
  if (all || pageCode == 0x2A) add(Page2A(ctx));
}

}  // namespace

// Standard data: type 5, removable, identity at 8-35, firmware date at 36-55.
void Inquiry(CommandContext& ctx) {
  if (ctx.Byte(1) & 1) return ctx.Fail(sense::kInvalidField);
  std::vector<uint8_t> out(96, 0);
  out[0] = 0x05;
  out[1] = 0x80;
  out[2] = 0x05;
  out[3] = 0x32;
  out[4] = uint8_t(out.size() - 5);
  PutText(out, 8, 8, ctx.model.vendor);
  PutText(out, 16, 16, ctx.model.product);
  PutText(out, 32, 4, ctx.model.revision);
  PutText(out, 36, 20, ctx.model.firmwareDate);
  ctx.reply = out;
}

// 1Ah / 5Ah. Byte 2: page control (bits 6-7) and page code.
void ModeSense(CommandContext& ctx) {
  bool ten = ctx.Byte(0) == 0x5A;
  if (ten && ctx.model.refuseModeSense10) return ctx.Fail(sense::kInvalidOpcode);
  uint8_t control = ctx.Byte(2) >> 6, pageCode = ctx.Byte(2) & 0x3F;
  if (control == 3) return ctx.Fail(kSavingNotSupported);
  std::vector<uint8_t> pages;
  if (pageCode != 0) PutPages(ctx, pageCode, control, pages);
  if (pages.empty() && pageCode != 0) return ctx.Fail(sense::kInvalidField);
  bool dbd = ctx.Byte(1) & 0x08;
  std::vector<uint8_t> descriptor;
  if (ten && ctx.model.emptyBlockDescriptor) {
    descriptor.assign(8, 0);
  } else if ((!ten || pageCode == 0) && !dbd) {
    descriptor.assign(8, 0);
    descriptor[0] = ctx.handle.density;
    PutBe(descriptor, 5, 3, ctx.handle.blockLength);
  }
  size_t headerSize = ten ? 8 : 4;
  std::vector<uint8_t> out(headerSize, 0);
  out.insert(out.end(), descriptor.begin(), descriptor.end());
  out.insert(out.end(), pages.begin(), pages.end());
  if (ten) {
    PutBe(out, 0, 2, out.size() - 2);
    out[2] = MediumTypeByte(ctx.state);
    PutBe(out, 6, 2, descriptor.size());
  } else {
    out[0] = uint8_t(std::min<size_t>(out.size() - 1, 255));
    out[1] = MediumTypeByte(ctx.state);
    out[3] = uint8_t(descriptor.size());
  }
  ctx.reply = out;
}

// 15h / 55h: header, optional block descriptor (density, block length), then pages.
void ModeSelect(CommandContext& ctx) {
  bool ten = ctx.Byte(0) == 0x55;
  std::span<const uint8_t> data = ctx.dataOut;
  size_t headerSize = ten ? 8 : 4;
  if (data.size() < headerSize) return ctx.Fail(sense::kParameterLength);
  size_t descriptorLength = ten ? GetBe(data, 6, 2) : data[3];
  if (descriptorLength != 0 && descriptorLength != 8) return ctx.Fail(sense::kInvalidParameter);
  if (data.size() < headerSize + descriptorLength) return ctx.Fail(sense::kParameterLength);
  HandleState selected = ctx.handle;
  if (descriptorLength == 8) {
    uint32_t length = GetBe(data, headerSize + 5, 3);
    if (!ValidBlockLength(length)) return ctx.Fail(sense::kInvalidParameter);
    selected.density = data[headerSize];
    selected.blockLength = length;
  }
  std::vector<uint8_t> page05;
  for (size_t at = headerSize + descriptorLength; at < data.size();) {
    if (at + 2 > data.size()) return ctx.Fail(sense::kParameterLength);
    uint8_t code = data[at] & 0x3F;
    size_t length = size_t(data[at + 1]) + 2;
    if (at + length > data.size()) return ctx.Fail(sense::kParameterLength);
    std::span<const uint8_t> page = data.subspan(at, length);
    if (code == 0x05) {
      if (!Writes(ctx.model) || !Page05Acceptable(ctx, page)) return ctx.Fail(sense::kInvalidParameter);
      page05.assign(page.begin(), page.end());
      page05[0] &= 0x3F;
      page05.resize(std::max<size_t>(page05.size(), 0x34), 0);
    } else if (code == 0x01) {
      if (page[1] != 0x06 && page[1] != 0x0A) return ctx.Fail(sense::kInvalidParameter);
    } else if ((code == 0x31 || code == 0x23) && ctx.model.acceptsVendorPages) {
    } else {
      return ctx.Fail(sense::kInvalidParameter);
    }
    at += length;
  }
  ctx.handle = selected;
  if (!page05.empty()) {
    ctx.state.page05 = page05;
    ctx.changed = true;
  }
}

}  // namespace fenwix::platform::vrec
