/*
 * Fills a table of field flags from the ratio of two frame rates and writes them into MPEG-2
 * headers in place. The constructor brings both rates to one denominator, and init runs an
 * accumulator over them to fill the table and resets the counters. ApplyPulldown then scans each
 * packet for start codes: a picture header selects the table entry, the coding extension after it
 * receives the flags and adds to the field count, and a group header turns that count into a time
 * code. Packets must therefore follow init and come in stream order.
 */
#include "media/pulldown/Pulldown.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

extern "C" {
#include <libavcodec/packet.h>
}

#include "media/ff/Rational.h"
#include "platform/base/QelError.h"

namespace {

struct TMpeg2Rate {
  double fps;
  double tolerance;
  int code;  // frame_rate_code of the sequence header
  int rounded;
  // Held as the top bit of the group header's first byte, so it can be ORed in directly.
  uint8_t drop_frame;
  AVRational rate;
};

// Drop-frame time codes exist only for the 1000/1001 rates of 30 and 60 frames.
constexpr std::array<TMpeg2Rate, 8> kMpeg2Rates = {{
    {23.976, 0.01, 1, 24, 0, {24000, 1001}},
    {24, 0.001, 2, 24, 0, {24, 1}},
    {25, 0.001, 3, 25, 0, {25, 1}},
    {29.97, 0.001, 4, 30, 0x80, {30000, 1001}},
    {30, 0.001, 5, 30, 0, {30, 1}},
    {50, 0.001, 6, 50, 0, {50, 1}},
    {59.94, 0.001, 7, 60, 0x80, {60000, 1001}},
    {60, 0.001, 8, 60, 0, {60, 1}},
}};

constexpr uint8_t kPictureStart = 0x00;
constexpr uint8_t kSequenceHeader = 0xB3;
constexpr uint8_t kExtension = 0xB5;
constexpr uint8_t kGroupOfPictures = 0xB8;
constexpr uint8_t kSequenceExtensionId = 0x1;
constexpr uint8_t kPictureCodingExtensionId = 0x8;

template <class... A>
[[noreturn]] void RaiseRateError(const char* pattern, A... args) {
  std::array<char, 160> text{};
  std::snprintf(text.data(), text.size(), pattern, args...);
  throw EQelError(text.data());
}

}  // namespace

TPulldown::TPulldown(double target_fps, double source_fps) : Fsource_fps(source_fps), Ftarget_fps(target_fps) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(source_fps > 0) || !std::isfinite(source_fps))
    RaiseRateError("Source rate (%.3f fps) is not usable.", source_fps);
  Fsource_frame_rate = DoubleToRational(60001, source_fps);

  const TMpeg2Rate* target = nullptr;
  for (const TMpeg2Rate& r : kMpeg2Rates)
    if (std::fabs(target_fps - r.fps) <= r.tolerance) {
      target = &r;
      break;
    }
  if (!target) RaiseRateError("Target rate (%.3f fps) is not a legal MPEG2 rate.", target_fps);
  Frate = target->code;
  Frounded_rate = target->rounded;
  Fdrop_frame = target->drop_frame;
  Ftarget_frame_rate = target->rate;

  int64_t sn = Fsource_frame_rate.num, sd = Fsource_frame_rate.den;
  int64_t tn = Ftarget_frame_rate.num, td = Ftarget_frame_rate.den;
  if (sd == 1) {
    sn *= td;
    sd = td;
  } else if (td == 1) {
    tn *= sd;
    td = sd;
  } else {
    // The product serves as common denominator, unreduced: 24000/1001 and 30000/1001 become
    // 24024000 and 30030000 over 1002001.
    sn *= td;
    tn *= sd;
    sd = td = sd * td;
  }
  // The accumulator of init starts at half the source numerator.
  if (sn % 2 || tn % 2) {
    sn *= 2;
    tn *= 2;
    sd *= 2;
    td *= 2;
  }
  // A picture shows at most three fields, which is 1.5 frames; exactly 1.5 passes. The limit also
  // means that a step in BuildFlags adds no more than the source numerator, so one subtraction
  // there is enough.
  if (2 * tn > 3 * sn) RaiseRateError("Target/Source rate (%.3f / %.3f ) must not be > 1.5.", target_fps, source_fps);
  if (tn < sn) RaiseRateError("Target/Source rate (%.3f / %.3f ) must not be < 1.0.", target_fps, source_fps);
  Fsource_num = sn;
  Ftarget_num = tn;
  // The division truncates: 29.97 gives exactly 3003, while 23.976 gives 3753 from 3753.75.
  Ftwo_fields_duration = 90000 * td / tn;
}

bool TPulldown::init(bool top_field_first) {
  if (Fflags.empty() || Fflags_tff != top_field_first) BuildFlags(top_field_first);
  Fpicture = -1;
  Fbig_F = Fsmall_f = 0;
  Ffield_count = 0;
  Fready = true;
  return true;
}

void TPulldown::BuildFlags(bool top_field_first) {
  Fflags.assign(kTableSize, 0);
  Fflags_tff = top_field_first;
  int64_t accumulator = Fsource_num / 2;
  bool flipped = false;
  for (uint8_t& entry : Fflags) {
    // Numerators of 24 and 30 start at 12 and gain 12 a picture: 24 repeats and leaves 0, 12 does
    // not repeat, 24 does again. With the top field first the entries run 3, 0, 1, 2 and start
    // over.
    accumulator += 2 * (Ftarget_num - Fsource_num);
    const bool repeat = accumulator >= Fsource_num;
    if (repeat) accumulator -= Fsource_num;
    entry =
        static_cast<uint8_t>(((flipped != top_field_first) ? kTopFieldFirst : 0) | (repeat ? kRepeatFirstField : 0));
    // Three fields end on the parity they began with, so the next picture has to start on the
    // other one; two fields leave the order unchanged.
    if (repeat) flipped = !flipped;
  }
}

uint8_t TPulldown::flags(int64_t picture) const {
  return picture >= 0 && picture < static_cast<int64_t>(Fflags.size()) ? Fflags[static_cast<size_t>(picture)] : 0;
}

bool TPulldown::ApplyPulldown(AVPacket& packet) {
  if (!packet.data || packet.size <= 0) return false;
  return ApplyPulldown(std::span<uint8_t>(packet.data, static_cast<size_t>(packet.size)));
}

bool TPulldown::ApplyPulldown(std::span<uint8_t> packet) {
  if (!Fready) return false;
  for (size_t i = 0; i + 3 < packet.size(); ++i) {
    if (packet[i] != 0 || packet[i + 1] != 0 || packet[i + 2] != 1) continue;
    const uint8_t code = packet[i + 3];
    const std::span<uint8_t> body = packet.subspan(i + 4);
    switch (code) {
      case kPictureStart: PictureStart(body); break;
      case kSequenceHeader: SequenceHeader(body); break;
      case kGroupOfPictures: GroupOfPictures(body); break;
      case kExtension:
        if (body.empty()) break;
        if (body[0] >> 4 == kSequenceExtensionId && body.size() >= 2) {
          body[1] &= static_cast<uint8_t>(~0x08);  // progressive_sequence
        } else if (body[0] >> 4 == kPictureCodingExtensionId && body.size() >= 5) {
          // The scan ends here, so the slice data behind the extension is not searched, and a
          // second picture in the same packet would keep its headers.
          return PictureCodingExtension(body);
        }
        break;
      default: break;
    }
    i += 3;
  }
  return false;
}

void TPulldown::PictureStart(std::span<const uint8_t> header) {
  if (header.size() < 2) return;
  const int temporal_reference = (header[0] << 2) | (header[1] >> 6);
  // Pictures arrive in decode order, but the temporal reference is the display position within the
  // group, and the table is indexed in display order. Its ten bits span two bytes: 0x01 and 0x40
  // give 5.
  Fpicture = Fbig_F + temporal_reference;
  ++Fsmall_f;
}

void TPulldown::SequenceHeader(std::span<uint8_t> header) const {
  if (header.size() < 4) return;
  header[3] = static_cast<uint8_t>((header[3] & 0xF0) | Frate);
}

bool TPulldown::PictureCodingExtension(std::span<uint8_t> ext) {
  // A picture outside the table (a bogus temporal reference, or a stream longer than
  // the table) keeps its flags and counts the fields they give.
  const bool known = Fpicture >= 0 && Fpicture < static_cast<int64_t>(Fflags.size());
  if (known) {
    const uint8_t f = Fflags[static_cast<size_t>(Fpicture)];
    // 0x80 is top_field_first and 0x02 is repeat_first_field; the other bits of the byte keep
    // their values.
    uint8_t b = ext[3] & static_cast<uint8_t>(~0x82);
    if (f & kTopFieldFirst) b |= 0x80;
    if (f & kRepeatFirstField) b |= 0x02;
    ext[3] = b;
    ext[4] |= 0x80;  // progressive_frame
  }
  const int fields = (ext[3] & 0x02) ? 3 : 2;
  Ffield_count += fields;
  return known;
}

int64_t TPulldown::TimeCodeFrames(int64_t frames) const {
  if (!Fdrop_frame) return frames;
  const int64_t rate = Frounded_rate;
  const int64_t dropped = 2 * rate / 30;
  const int64_t per_ten_minutes = 600 * rate - 9 * dropped;
  const int64_t per_minute = 60 * rate - dropped;
  const int64_t tens = frames / per_ten_minutes;
  const int64_t rest = frames % per_ten_minutes;
  // At 29.97 a minute that drops numbers has 1798 frames and ten minutes have 17982. Frame 1799
  // keeps its number, 1800 becomes 1802 and 17982 becomes 18000. When rest is below dropped the
  // division truncates to zero, so nothing extra is added at the start of a ten-minute block.
  return frames + 9 * dropped * tens + dropped * ((rest - dropped) / per_minute);
}

void TPulldown::GroupOfPictures(std::span<uint8_t> header) {
  if (header.size() < 4) return;
  // The finished group moves the base on before the next picture header adds its temporal
  // reference.
  Fbig_F += Fsmall_f;
  Fsmall_f = 0;
  // An odd field is left out: five fields count as two frames.
  const int64_t tc = TimeCodeFrames(Ffield_count / 2);
  const int64_t r = Frounded_rate;
  const int pictures = static_cast<int>(tc % r);
  const int seconds = static_cast<int>(tc / r % 60);
  const int minutes = static_cast<int>(tc / (60 * r) % 60);
  const int hours = static_cast<int>(tc / (3600 * r) % 24);
  // The values straddle the bytes: drop-frame number 1802 at 29.97 is minute 1, picture 2, and
  // gives 0x80, 0x18, 0x01 and a clear top bit in the last byte, whose other seven bits are kept.
  header[0] = static_cast<uint8_t>(Fdrop_frame | hours << 2 | minutes >> 4);
  header[1] = static_cast<uint8_t>((minutes & 0x0F) << 4 | 0x08 | seconds >> 3);  // 0x08: marker bit
  header[2] = static_cast<uint8_t>((seconds & 0x07) << 5 | pictures >> 1);
  header[3] = static_cast<uint8_t>((pictures & 0x01) << 7 | (header[3] & 0x7F));
}
