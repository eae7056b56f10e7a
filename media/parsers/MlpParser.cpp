/*
 * Splits MLP and TrueHD input into access units, at most one per call. The loop in parse feeds
 * FHeader just the bytes ParseHeader asks for and acts on its verdict: read more, drop a byte,
 * start over, or accept. TakeUnit then returns the unit from the input or assembles it in FUnit
 * over later calls. A unit without a major sync relies on the format and substream count left by
 * the last one.
 */
#include "media/parsers/MlpParser.h"

#include <algorithm>
#include <cstring>

namespace {

// Codes past the listed entries give 0, here and in kMlpChannels.
constexpr int kMlpQuantBits[16] = {16, 20, 24};
constexpr int kMlpChannels[32] = {1, 2, 3, 4, 3, 4, 5, 3, 4, 5, 4, 5, 6, 4, 5, 4, 5, 6, 5, 5, 6};
constexpr int kTrueHdChannels[13] = {2, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1};
constexpr int kMajorSyncSize = 32;

// Bit 3 chooses the 44100 family and the low three bits double the rate: code 2 is 192000, code 9
// is 88200.
int MlpSampleRate(int code) {
  if (code == 15) return 0;
  return ((code & 8) ? 44100 : 48000) << (code & 7);
}

// Each set bit adds one or two channels; an arrangement of 0x0F gives 2 + 1 + 1 + 2 = 6.
int TrueHdChannels(int arrangement) {
  int n = 0;
  for (int bit = 0; bit < 13; ++bit)
    if (arrangement & (1 << bit)) n += kTrueHdChannels[bit];
  return n;
}

uint8_t Parity(const uint8_t* p, int n) {
  uint8_t x = 0;
  for (int i = 0; i < n; ++i) x ^= p[i];
  return x;
}

uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

TMlpParser::TMlpParser() {
  FStream.codec_id = AV_CODEC_ID_TRUEHD;
  CrcTableInit(FCrc, 16, 0x2D, false);
}

// Besides dropping the buffered bytes, this zeroes the substream count, so ParseHeader accepts no
// unit until another major sync.
void TMlpParser::Reset() {
  FHeaderNeeded = kMajorSyncSize;
  FHeaderFill = 0;
  FSubStreamCount = 0;
  FSubStreams.clear();
}

TMlpParser::EHeader TMlpParser::ParseMajorSync() {
  const uint8_t* b = FHeader.data();
  if (FHeaderFill < kMajorSyncSize) {
    FHeaderNeeded = kMajorSyncSize;
    return EHeader::NeedMore;
  }
  // The register of a normal-order CRC holds the value byte-reversed: its low 16 bits
  // are the checksum as the stream stores it, little-endian.
  const uint16_t check = (CrcUpdate(FCrc, b + 4, 24, 0) & 0xFFFF) ^ LoadLE16(b + 28);
  if (check != LoadLE16(b + 30)) return EHeader::Reset;
  FTrueHd = b[7] == 0xBA;
  int rate_code = 0;
  if (FTrueHd) {
    FGroup1Bits = 24;
    FGroup2Bits = 0;
    rate_code = b[8] >> 4;
    FGroup2Rate = 0;
    // Both arrangements cross byte borders: five bits from the low half of byte 9 and the top bit
    // of byte 10, then thirteen from the rest of byte 10 and the start of the next.
    FChannels6 = ((b[9] << 1) & 0x1F) | (b[10] >> 7);
    FChannels8 = ((b[10] << 8) & 0x1FFF) | b[11];
  } else {
    FGroup1Bits = kMlpQuantBits[b[8] >> 4];
    FGroup2Bits = kMlpQuantBits[b[8] & 15];
    rate_code = b[9] >> 4;
    FGroup2Rate = MlpSampleRate(b[9] & 15);
    // The arrangement ends the format word (bytes 8..11); byte 12 begins the signature.
    FMlpChannels = b[11] & 0x1F;
  }
  FGroup1Rate = MlpSampleRate(rate_code);
  // The unit grows with the rate, so its duration stays the same within a family: 40 samples at
  // 48000 and 160 at 192000.
  FAccessUnitSize = 40 << (rate_code & 7);
  FAccessUnitSizePow2 = 64 << (rate_code & 7);
  FVariableRate = (b[18] >> 7) != 0;
  // The 15-bit field counts sixteenths of a bit per sample period, and adding 8 rounds to nearest:
  // 3200 at 48000 Hz gives 9600000 bit/s.
  FPeakBitRate = ((int64_t{((b[18] << 8) & 0x7FFF) | b[19]} * FGroup1Rate) + 8) >> 4;
  // At most 15 substreams of 4 directory bytes follow the 32-byte sync header, 92 bytes in all,
  // which fits FHeader.
  FSubStreamCount = b[20] >> 4;
  return ParseDirectory(kMajorSyncSize);
}

// The substream directory from start; every entry is read only once it is buffered.
TMlpParser::EHeader TMlpParser::ParseDirectory(int start) {
  const uint8_t* b = FHeader.data();
  // The walk starts again from the first entry after each NeedMore, so entries collect locally and
  // replace FSubStreams once the whole header is valid.
  std::vector<TMlp_SubStream> subs;
  int at = start;
  int end = 0;
  for (int i = 0; i < FSubStreamCount; ++i) {
    if (FHeaderFill < at + 2) {
      FHeaderNeeded = at + 2;
      return EHeader::NeedMore;
    }
    TMlp_SubStream s;
    s.extra_word = (b[at] & 0x80) != 0;
    s.restart_absent = (b[at] & 0x40) == 0;
    s.crc_present = (b[at] & 0x20) != 0;
    // Entries store the substream's end in 16-bit words, counted from the end of the directory:
    // bytes 0x00 0x64 mean 200. Ends may repeat, giving an empty substream, but may not go back.
    const int next_end = ((b[at] & 0x0F) << 9) | (b[at + 1] << 1);
    if (next_end < end) return EHeader::Reset;
    s.start = static_cast<uint16_t>(end);
    s.size = static_cast<uint16_t>(next_end - end);
    end = next_end;
    at += 2;
    if (s.extra_word) {
      if (!FTrueHd) return EHeader::Reset;
      at += 2;
    }
    subs.push_back(s);
  }
  // The last entry's extra word must be buffered too, as the parity below covers it.
  if (FHeaderFill < at) {
    FHeaderNeeded = at;
    return EHeader::NeedMore;
  }
  const uint8_t p1 = Parity(b, 4);
  const uint8_t p2 = Parity(b + start, at - start);
  // All nibbles of the first four bytes and of the directory must XOR to 0xF; a major sync between
  // them is left out.
  if ((((p1 >> 4) ^ (p2 >> 4) ^ p1 ^ p2) & 0xF) != 0xF) return EHeader::Reset;
  // A 12-bit count of words, so at most 8190 bytes, which fits FUnit.
  FUnitLength = (((b[0] << 8) & 0xFFF) | b[1]) * 2;
  // A unit shorter than its buffered header would make the remainder in TakeUnit negative.
  if (FUnitLength < FHeaderFill || at + end > FUnitLength) return EHeader::Reset;
  for (TMlp_SubStream& s : subs) s.start = static_cast<uint16_t>(s.start + at);
  FSubStreams = std::move(subs);
  return EHeader::Valid;
}

TMlpParser::EHeader TMlpParser::ParseHeader() {
  if (FHeaderFill < 8) {
    FHeaderNeeded = 8;
    return EHeader::NeedMore;
  }
  const uint8_t* b = FHeader.data();
  FMajorSync = b[4] == 0xF8 && b[5] == 0x72 && b[6] == 0x6F && (b[7] == 0xBA || b[7] == 0xBB);
  if (FMajorSync) return ParseMajorSync();
  // Before the first major sync a unit cannot be parsed, so the search moves on one byte at a
  // time.
  if (FSubStreamCount == 0) return EHeader::DropByte;
  return ParseDirectory(4);
}

void TMlpParser::Publish() {
  if (FTrueHd) {
    FStream.codec_id = AV_CODEC_ID_TRUEHD;
    // The 8-channel arrangement takes precedence; the 6-channel one serves when it is zero.
    FStream.channels = TrueHdChannels(FChannels8 ? FChannels8 : FChannels6);
  } else {
    FStream.codec_id = AV_CODEC_ID_MLP;
    FStream.channels = kMlpChannels[FMlpChannels];
  }
  FStream.bits_per_raw_sample = FGroup1Bits;
  FStream.sample_fmt = FGroup1Bits <= 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
  FStream.sample_rate = FGroup1Rate;
  FStream.frame_size = FAccessUnitSize;
  // For a variable-rate stream the earlier bit_rate value stays in place.
  if (!FVariableRate) FStream.bit_rate = FPeakBitRate;
}

// The unit whose header is buffered: fed of the header's bytes came from this input,
// which goes on at used.
int TMlpParser::TakeUnit(const uint8_t** out, int* out_size, const uint8_t* in, int in_size, int used, int fed) {
  const int rest = FUnitLength - FHeaderFill;
  const int left = in_size - used;
  const int header = FHeaderFill;
  FHeaderFill = 0;
  FHeaderNeeded = 8;
  if (left >= rest) {
    // If every header byte came from this input, the unit lies there in one piece and can be
    // returned in place.
    if (fed >= header) {
      *out = in + used - header;
    } else {
      std::memcpy(FUnit.data(), FHeader.data(), header);
      std::memcpy(FUnit.data() + header, in + used, rest);
      *out = FUnit.data();
    }
    *out_size = FUnitLength;
    return used + rest;
  }
  std::memcpy(FUnit.data(), FHeader.data(), header);
  std::memcpy(FUnit.data() + header, in + used, left);
  FAssembled = header + left;
  FUnitMissing = rest - left;
  return in_size;
}

int TMlpParser::parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) {
  *out = nullptr;
  *out_size = 0;
  if (in_size <= 0) return 0;
  if (FUnitMissing > 0) {
    const int n = std::min(FUnitMissing, in_size);
    std::memcpy(FUnit.data() + FAssembled, in, n);
    FAssembled += n;
    FUnitMissing -= n;
    if (FUnitMissing == 0) {
      *out = FUnit.data();
      *out_size = FAssembled;
    }
    return n;
  }
  int used = 0;
  int fed = 0;  // header bytes from this input, the last ones buffered
  while (true) {
    const EHeader state = ParseHeader();
    if (state == EHeader::Valid) break;
    if (state == EHeader::DropByte) {
      std::memmove(FHeader.data(), FHeader.data() + 1, --FHeaderFill);
      // The dropped byte is the oldest, so fed shrinks only when all the buffered bytes came from
      // this input.
      fed = std::min(fed, FHeaderFill);
      continue;
    }
    if (state == EHeader::Reset) {
      Reset();
      fed = 0;
      continue;
    }
    if (used == in_size) return used;
    // NeedMore leaves FHeaderNeeded above FHeaderFill, so each pass takes at least one byte and
    // the loop ends.
    const int n = std::min(FHeaderNeeded - FHeaderFill, in_size - used);
    std::memcpy(FHeader.data() + FHeaderFill, in + used, n);
    FHeaderFill += n;
    used += n;
    fed += n;
  }
  if (FMajorSync) {
    Publish();
    Report(params);
  }
  return TakeUnit(out, out_size, in, in_size, used, fed);
}
