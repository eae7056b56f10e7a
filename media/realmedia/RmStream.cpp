/*
 * Turns a stream's MDPR chunk into codec parameters and the choice of how its data packets are to
 * be parsed. parse_header reads the common fields, loads the type-specific bytes into memory and
 * passes them to the audio or video branch by MIME type. The branches read through a cursor that
 * yields zeros past the end, so a truncated header gives odd values rather than stray reads. A
 * stream gets its parameters only through NewLibraryStream; one without them stays hidden from the
 * library.
 */
#include "media/realmedia/RmStream.h"

#include <QByteArray>
#include <algorithm>

#include "media/ff/AvLibraries.h"
#include "media/realmedia/RmLog.h"
#include "media/registry/ByteReader.h"

namespace {

// Big-endian reads over type-specific data; reads past the end give zeros.
class TBeCursor {
 public:
  explicit TBeCursor(std::span<const uint8_t> bytes) : FBytes(bytes) {}
  // The position moves on even past the end, so the reads that follow give zeros too.
  unsigned r8() { return FAt < FBytes.size() ? FBytes[FAt++] : (FAt++, 0u); }
  unsigned rb16() {
    // The high byte needs its own statement: the operands of | may be evaluated in either order,
    // which could swap the two reads.
    const unsigned hi = r8();
    return hi << 8 | r8();
  }
  uint32_t rb32() {
    const uint32_t hi = rb16();
    return hi << 16 | rb16();
  }
  uint32_t rl32() {
    const uint32_t b0 = r8(), b1 = r8(), b2 = r8(), b3 = r8();
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
  }
  void skip(size_t n) { FAt += n; }
  std::string str8() {
    const size_t n = r8();
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char(r8());
    return s;
  }
  std::span<const uint8_t> take(size_t n) {
    // The position may already lie past the end, so it is clamped before the length; the caller
    // gets a shorter or empty span.
    const size_t at = std::min(FAt, FBytes.size()), len = std::min(n, FBytes.size() - at);
    FAt += n;
    return FBytes.subspan(at, len);
  }
  // Asks for the whole size, and take cuts it to what is left.
  std::span<const uint8_t> rest() { return take(FBytes.size()); }

 private:
  std::span<const uint8_t> FBytes;
  size_t FAt = 0;
};

uint32_t FourCCOf(const std::string& s) {
  char c[4] = {0, 0, 0, 0};
  // A shorter name is filled up with zeros and a longer one cut to four characters.
  std::copy_n(s.begin(), std::min<size_t>(s.size(), 4), c);
  return MakeFourCC(c[0], c[1], c[2], c[3]);
}

std::string Str8(ByteReader& input) {
  const unsigned n = input.r8();
  std::string s(n, '\0');
  if (n) s.resize(size_t(std::max(input.read(reinterpret_cast<uint8_t*>(s.data()), int(n)), 0)));
  return s;
}

}  // namespace

// Having par set is what makes a stream visible: the demuxer numbers and lists only such streams
// and parses packets for no others.
void TRealMedia_Stream::NewLibraryStream(AVMediaType type, int lib) {
  par.reset(Avcodec().avcodec_parameters_alloc());
  if (!par) throw std::bad_alloc();
  lib_index = lib;
  par->codec_type = type;
  par->bit_rate = avg_bitrate;
  st_duration = duration;
  // Zero, or a value with the top bit set, counts as no start time.
  if (int32_t(start_time) > 0) st_start_time = start_time;
}

void TRealMedia_Stream::SetExtradata(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  // FFmpeg's bit readers may run past the end of extradata, hence the zeroed padding, and its own
  // allocator, since the parameters free the block.
  par->extradata = static_cast<uint8_t*>(Avutil().av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!par->extradata) throw std::bad_alloc();
  std::copy(bytes.begin(), bytes.end(), par->extradata);
  par->extradata_size = int(bytes.size());
}

// Returns 0 to keep the stream, 1 for a "logical-" one the demuxer drops, and a negative error
// that fails the whole file's header.
int TRealMedia_Stream::parse_header(ByteReader& input, int64_t chunk_end, int lib) {
  FLib = lib;
  stream_id = uint16_t(input.rb16());
  max_bitrate = input.rb32();
  avg_bitrate = input.rb32();
  max_packet_size = input.rb32();
  avg_packet_size = input.rb32();
  start_time = input.rb32();
  preroll = input.rb32();
  duration = input.rb32();
  description = Str8(input);
  mime_type = Str8(input);
  const uint32_t length = input.rb32();
  // The type-specific data cannot reach past its chunk, nor past the file.
  const int64_t size = input.size();
  // An input of unknown size is bounded by the chunk alone. A length claiming 4,000,000,000 bytes
  // in a chunk with 90 left allocates 90.
  const int64_t room = std::max<int64_t>((size >= 0 ? std::min(chunk_end, size) : chunk_end) - input.tell(), 0);
  std::vector<uint8_t> data(size_t(std::min<int64_t>(length, room)));
  if (!data.empty()) data.resize(size_t(std::max(input.read(data.data(), int(data.size())), 0)));
  parse = TRmParse::Void;
  int result = 0;
  const QByteArray mime = QByteArray::fromStdString(mime_type);
  if (mime.startsWith("audio/"))
    result = ParseAudio(data);
  else if (mime.startsWith("video/"))
    result = ParseVideo(data);
  else if (mime.startsWith("application/"))
    NewLibraryStream(AVMEDIA_TYPE_DATA, lib);
  else
    result = mime.startsWith("logical-") ? 1 : 0;
  input.seek(chunk_end, SEEK_SET);
  return result;
}

// Unsupported kinds are logged but answer 0 without parameters, so the file's other streams still
// open.
int TRealMedia_Stream::ParseAudio(std::span<const uint8_t> data) {
  const QByteArray mime = QByteArray::fromStdString(mime_type);
  if (mime.contains("x-pn-realaudio") || mime.contains("x-pn-multirate-realaudio")) return ParseRealAudio(data);
  if (mime.contains("X-MP3-draft-00")) {
    NewLibraryStream(AVMEDIA_TYPE_AUDIO, FLib);
    par->codec_id = AV_CODEC_ID_MP3ADU;
    need_parsing = AVSTREAM_PARSE_FULL;
    parse = TRmParse::Direct;
  } else if (mime.contains("x-ralf-mpeg4")) {
    RmLog(AV_LOG_ERROR, QStringLiteral("real: lossless audio track found but not supported"));
  } else {
    RmLog(AV_LOG_ERROR, QStringLiteral("real: unknown audio track found"));
  }
  return 0;
}

int TRealMedia_Stream::ParseRealAudio(std::span<const uint8_t> data) {
  TBeCursor b(data);
  if (b.rb32() != 0x2E7261FD) {
    RmLog(AV_LOG_ERROR, QStringLiteral("Can't find .ra in audio codec data"));
    return 0;
  }
  // Made before the version is checked, so an unknown version still gives a visible audio stream,
  // though one without a codec.
  NewLibraryStream(AVMEDIA_TYPE_AUDIO, FLib);
  par->bit_rate = avg_bitrate;
  version = uint16_t(b.rb16());
  if (version == 3) {
    ParseRealAudio3(b.rest());
    return 0;
  }
  if (version != 4 && version != 5) return 0;
  // The header is read first, as the call's argument: the codec choice relies on the fcc,
  // interleaver and sizes it stores.
  return ChooseRealAudioCodec(ReadRealAudioHeader(b.rest()));
}

// A version 3 header: RealAudio 1.0 whatever it names.
void TRealMedia_Stream::ParseRealAudio3(std::span<const uint8_t> data) {
  TBeCursor b(data);
  b.skip(16);
  // Three strings, each with its length in front, are passed over to reach the codec name.
  b.str8();
  b.str8();
  b.str8();
  if (b.r8() != 0) RmLog(AV_LOG_WARNING, QStringLiteral("Last header byte is not zero"));
  b.r8();
  const unsigned fcc_len = b.r8();
  if (fcc_len != 4) RmLog(AV_LOG_WARNING, QStringLiteral("Audio FOURCC size is <> 4 (%1)").arg(fcc_len));
  fcc = b.rl32();
  if (fcc_len > 4) b.skip(fcc_len - 4);
  if (fcc != RmTag("lpcJ"))
    RmLog(AV_LOG_WARNING, QStringLiteral("FOURCC V3 %1 is not \"lpcJ\"").arg(FourCCToText(fcc)));
  par->ch_layout = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, 1, {0}, nullptr};
  par->format = AV_SAMPLE_FMT_S16;
  par->sample_rate = 8000;
  par->frame_size = 240;
  par->codec_id = AV_CODEC_ID_RA_144;
  parse = TRmParse::Direct;
}

// The fields of a version 4 or 5 header; returns the bytes after them.
std::span<const uint8_t> TRealMedia_Stream::ReadRealAudioHeader(std::span<const uint8_t> data) {
  TBeCursor b(data);
  b.skip(2 + 8 + 2 + 4 + 2);
  // Without the top bit the value always fits an int and cannot turn negative.
  coded_framesize = int(b.rb32() & 0x7FFFFFFF);
  b.skip(12);
  sub_packet_h = int(b.rb16());
  frame_size = int(b.rb16());
  sub_packet_size = int(b.rb16());
  b.skip(2);
  if (version == 5) b.skip(6);
  par->sample_rate = int(b.rb16());
  b.skip(2);
  switch (b.rb16()) {
    case 8: par->format = AV_SAMPLE_FMT_U8; break;
    case 16: par->format = AV_SAMPLE_FMT_S16; break;
    case 32: par->format = AV_SAMPLE_FMT_S32; break;
    case 64: par->format = AV_SAMPLE_FMT_DBL; break;
    default: break;
  }
  par->ch_layout = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, int(b.rb16()), {0}, nullptr};
  if (version == 5) {
    // Version 5 stores both codes as four plain bytes, version 4 as strings with a length byte.
    interleaver_id = b.rl32();
    fcc = b.rl32();
    description = std::string(reinterpret_cast<const char*>(&fcc), 4);
  } else {
    interleaver_id = FourCCOf(b.str8());
    fcc = FourCCOf(b.str8());
  }
  par->codec_tag = fcc;
  // Tag and block size are first values that some codecs replace in ChooseRealAudioCodec.
  par->block_align = frame_size;
  return b.rest();
}

// A superblock of h rows of w bytes: both must be there, and genr's sub-packets too.
int TRealMedia_Stream::CheckAudioSuperblock() const {
  if (sub_packet_h <= 0 || frame_size <= 0 || (interleaver_id == RmTag("genr") && sub_packet_size <= 0)) {
    RmLog(AV_LOG_ERROR, QStringLiteral("audio superblock without rows or sub-packets"));
    return AVERROR(EINVAL);
  }
  // Dividing tests the product without overflowing it. With 65535 rows the limit is 32768, so rows
  // of 65535 bytes are refused.
  if (frame_size >= 0x7FFFFFFF / sub_packet_h) {
    RmLog(AV_LOG_ERROR, QStringLiteral("audio_framesize * sub_packet_h too large"));
    return AVERROR(EINVAL);
  }
  return 0;
}

// The codec the header's FOURCC names, with its extradata from the bytes that follow.
int TRealMedia_Stream::ChooseRealAudioCodec(std::span<const uint8_t> data) {
  TBeCursor b(data);
  // "lpcJ" names RealAudio 1.0 in version 3 headers; writers use it in version 4 too.
  if (fcc == RmTag("14_4") || fcc == RmTag("lpcJ")) {
    par->codec_id = AV_CODEC_ID_RA_144;
    par->block_align = 20;
    parse = TRmParse::Direct;
  } else if (fcc == RmTag("28_8")) {
    par->codec_id = AV_CODEC_ID_RA_288;
    par->block_align = coded_framesize;
    par->codec_tag = interleaver_id;
    parse = TRmParse::Cook;
    return CheckAudioSuperblock();
  } else if (fcc == RmTag("raac") || fcc == RmTag("racp")) {
    par->codec_id = AV_CODEC_ID_AAC;
    parse = TRmParse::AAC;
    // Version 5 has one more byte here than version 4.
    b.skip(version == 5 ? 4 : 3);
    const uint32_t length = b.rb32();
    // The length counts one leading byte that is not extradata: 17 gives 16 bytes. Zero must stay
    // out, as length - 1 would wrap around.
    if (length > 0) {
      b.skip(1);
      SetExtradata(b.take(length - 1));
    }
  } else if (fcc == RmTag("atrc") || fcc == RmTag("cook") || fcc == RmTag("sipr")) {
    par->codec_id = fcc == RmTag("atrc")   ? AV_CODEC_ID_ATRAC3
                    : fcc == RmTag("cook") ? AV_CODEC_ID_COOK
                                           : AV_CODEC_ID_SIPR;
    parse = TRmParse::Cook;
    b.skip(version == 5 ? 4 : 3);
    par->codec_tag = interleaver_id;
    // A length beyond the header's end is cut by take.
    SetExtradata(b.take(b.rb32()));
    // With "genr" the decoder's block is the sub-packet; other interleavers use the coded frame
    // size.
    par->block_align = interleaver_id == RmTag("genr") ? sub_packet_size : coded_framesize;
    return CheckAudioSuperblock();
  } else if (fcc == RmTag("dnet")) {
    par->codec_id = AV_CODEC_ID_AC3;
    parse = TRmParse::AC3;
  }
  // An unknown code also ends here: the stream stays visible with its tag, but has no codec and
  // keeps the Void parse.
  return 0;
}

int TRealMedia_Stream::ParseVideo(std::span<const uint8_t> data) {
  const QByteArray mime = QByteArray::fromStdString(mime_type);
  if (!mime.contains("x-pn-realvideo") && !mime.contains("x-pn-multirate-realvideo")) return 0;
  TBeCursor b(data);
  b.skip(4);
  if (b.rl32() != RmTag("VIDO")) {
    RmLog(AV_LOG_ERROR, QStringLiteral("real: can't find VIDO in codec data"));
    return 0;
  }
  parse = TRmParse::Video;
  NewLibraryStream(AVMEDIA_TYPE_VIDEO, FLib);
  par->format = AV_PIX_FMT_YUV420P;
  fcc = b.rl32();
  par->codec_tag = fcc;
  par->width = int(b.rb16());
  par->height = int(b.rb16());
  b.skip(2);  // the codec's time base
  b.skip(4);
  // A rate of zero leaves r_frame_rate as it was.
  if (const unsigned fps = b.rb16()) r_frame_rate = AVRational{int(fps), 1};
  b.skip(2);
  if (fcc == RmTag("RV10"))
    par->codec_id = AV_CODEC_ID_RV10;
  else if (fcc == RmTag("RV20"))
    par->codec_id = AV_CODEC_ID_RV20;
  else if (fcc == RmTag("RV30"))
    par->codec_id = AV_CODEC_ID_RV30;
  else if (fcc == RmTag("RV40"))
    par->codec_id = AV_CODEC_ID_RV40;
  // Whatever follows the fixed fields goes to the decoder unchanged, even when the code named no
  // known codec.
  SetExtradata(b.rest());
  return 0;
}
