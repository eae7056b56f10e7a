// GET CONFIGURATION: the feature descriptors of the drive model, with the current bit
// set for the features the medium in the tray uses.

#include <algorithm>

#include "platform/vrec/CommandContext.h"

namespace fenwix::platform::vrec {

namespace {

struct FeatureBody {
  uint8_t version = 0;
  bool persistent = false;
  bool current = false;
  std::vector<uint8_t> data;
};

bool In(int profile, std::initializer_list<int> profiles) {
  return std::find(profiles.begin(), profiles.end(), profile) != profiles.end();
}

bool RandomWritable(const MediumState& s) {
  return (s.profile == 0x1A || s.profile == 0x43) ? s.formatted : In(s.profile, {0x12, 0x13});
}

std::vector<uint8_t> ClassBitmaps(size_t count) {
  std::vector<uint8_t> out(4 + 8 * count, 0);
  for (size_t i = 0; i < count; ++i) out[4 + 8 * i + 1] = 0x06;  // class 0, versions 1 and 2
  return out;
}

FeatureBody Body(int code, const CommandContext& ctx) {
  const MediumState& s = ctx.state;
  int p = s.HasDisc() ? ctx.model.CurrentProfileFor(s.profile) : 0;
  bool cd = IsCdProfile(p), dvd = MediumClassOf(p) == "dvd" && p != 0, bd = IsBdProfile(p);
  FeatureBody f;
  switch (code) {
    case 0x0001:
      f = {2, true, true, {0, 0, 0, 2, 1, 0, 0, 0}};  // ATAPI, DBE
      break;
    case 0x0002: f = {1, true, true, {0x02, 0, 0, 0}}; break;
    case 0x0003:
      f = {0, true, true, {0x29, 0, 0, 0}};  // tray, eject, lock
      break;
    case 0x0010: {
      f = {0, false, p != 0, std::vector<uint8_t>(8, 0)};
      PutBe(f.data, 0, 4, 2048);
      PutBe(f.data, 4, 2, bd ? 32 : dvd ? 16 : 1);
      break;
    }
    case 0x001D: f = {0, false, cd, {}}; break;
    case 0x001E: f = {2, false, cd, {0x03, 0, 0, 0}}; break;      // C2 and CD-Text
    case 0x001F: f = {1, false, dvd, {0x01, 0, 0x01, 0}}; break;  // MULTI110, DL
    case 0x0020: {
      f = {1, false, RandomWritable(s), std::vector<uint8_t>(12, 0)};
      PutBe(f.data, 0, 4, uint64_t(std::max<int64_t>(s.capacity - 1, 0)));
      PutBe(f.data, 4, 4, 2048);
      PutBe(f.data, 8, 2, bd ? 32 : 16);
      break;
    }
    case 0x0021: f = {1, false, In(p, {0x09, 0x0A, 0x11, 0x14, 0x15}), {0x01, 0x0F, 0x01, 0x01, 0x10, 0, 0, 0}}; break;
    case 0x0023: f = {0, false, In(p, {0x12, 0x13, 0x14, 0x1A, 0x41, 0x43}), {}}; break;
    case 0x0024: f = {0, false, In(p, {0x12, 0x43}), {0x80, 0, 0, 0}}; break;
    case 0x0026: f = {0, false, p == 0x13, {}}; break;
    case 0x0027: f = {0, false, p == 0x0A, {0, 0, 0, 0}}; break;
    case 0x002A: f = {1, false, p == 0x1A, {0x01, 0x00, 0, 0}}; break;
    case 0x002B: f = {0, false, p == 0x1B, {0x01, 0, 0, 0}}; break;
    case 0x002D: f = {2, false, cd, {uint8_t(0x40 | (ctx.model.testWrite ? 4 : 0) | 2), 0, 0x00, 0x7F}}; break;
    case 0x002E:
      f = {1, false, cd, {uint8_t(0x40 | 0x20 | 0x08 | (ctx.model.testWrite ? 4 : 0) | 2), 0x00, 0xFF, 0xFF}};
      break;
    case 0x002F: f = {1, false, In(p, {0x11, 0x14, 0x15}), {uint8_t(0x40 | 0x08 | 0x04 | 0x02), 0, 0, 0}}; break;
    case 0x0033: f = {0, false, p == 0x16, {0, 0, 0, 1, 0x10, 0, 0, 0}}; break;
    case 0x0035: f = {0, true, true, {}}; break;
    case 0x0037: f = {0, false, p == 0x0A, {0, 0x0F, 0, 0}}; break;
    case 0x0038: f = {0, false, p == 0x41 && s.spareClusters > 0, {0, 0, 0, 0}}; break;  // formatted for it only
    case 0x003A: f = {0, false, p == 0x2A, {0x01, 0, 0, 0}}; break;
    case 0x003B: f = {0, false, p == 0x2B, {0x01, 0, 0, 0}}; break;
    case 0x0040: f = {1, false, bd, ClassBitmaps(3)}; break;
    case 0x0041: f = {1, false, In(p, {0x41, 0x42, 0x43}), ClassBitmaps(2)}; break;
    case 0x0050: f = {0, false, p >= 0x50 && p <= 0x5A, {0x01, 0, 0x01, 0}}; break;
    case 0x0051: f = {0, false, In(p, {0x51, 0x52}), {0x01, 0, 0x01, 0}}; break;
    case 0x0100: f = {0, true, true, {}}; break;
    case 0x0107: f = {3, false, p != 0, {0x1F, 0, 0, 0}}; break;
    default: f = {0, false, false, {}}; break;
  }
  return f;
}

std::vector<uint8_t> ProfileList(const CommandContext& ctx, int current) {
  std::vector<uint8_t> out;
  for (int profile : ctx.model.profiles) {
    std::vector<uint8_t> d(4, 0);
    PutBe(d, 0, 2, uint64_t(profile));
    d[2] = profile == current ? 1 : 0;
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

}  // namespace

// Byte 1 bits 0-1: RT (0 all, 1 current only, 2 the one named); bytes 2-3: first feature.
void GetConfiguration(CommandContext& ctx) {
  uint8_t rt = ctx.Byte(1) & 3;
  int start = int(GetBe(ctx.cdb, 2, 2));
  if (rt == 3) return ctx.Fail(sense::kInvalidField);
  int current = ctx.state.HasDisc() ? ctx.model.CurrentProfileFor(ctx.state.profile) : 0;
  std::vector<uint8_t> out(8, 0);
  PutBe(out, 6, 2, uint64_t(current));
  for (int code : ctx.model.features) {
    if (rt == 2 ? code != start : code < start) continue;
    FeatureBody body = code == 0 ? FeatureBody{0, true, true, ProfileList(ctx, current)} : Body(code, ctx);
    if (rt == 1 && !body.current) continue;
    std::vector<uint8_t> header(4, 0);
    PutBe(header, 0, 2, uint64_t(code));
    header[2] = uint8_t((body.version << 2) | (body.persistent ? 2 : 0) | (body.current ? 1 : 0));
    header[3] = uint8_t(body.data.size());
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), body.data.begin(), body.data.end());
  }
  PutBe(out, 0, 4, out.size() - 4);
  ctx.reply = out;
}

}  // namespace fenwix::platform::vrec
