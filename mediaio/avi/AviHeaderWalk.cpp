// The header walk of the AVI reader: one pass over the RIFF chunks that builds the
// streams, their codec parameters, the OpenDML super indexes and the idx1 copy.
#include <QString>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/locale/LanguageTable.h"
#include "mediaio/avi/AviDemuxer.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/Rational.h"
#include "media/fourcc/RawPictureFormats.h"
#include "media/fourcc/RiffMetadata.h"
#include "media/registry/ByteReader.h"

using namespace avi;

namespace {

constexpr uint32_t Tag(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

// Each stream's packets carry its number as two digits.
constexpr size_t kMaxStreams = 100;

// The text goes through "%s" because chunk tags come from the file and could hold a percent sign.
void LogInfo(const QString& text) { Avutil().av_log(nullptr, AV_LOG_INFO, "%s", text.toUtf8().constData()); }

bool IsDvHandler(uint32_t fcc) { return fcc == Tag("dvsd") || fcc == Tag("dvhd") || fcc == Tag("dvsl"); }

// Picks the test FixKeyFrame makes on a packet's first bytes; 0 leaves the index's key flag alone.
// The match is exact to the letter case, so "DX50" gives 2 but "dx50" gives 0.
int KeyFrameFix(uint32_t handler) {
  static constexpr uint32_t kBareVop[] = {Tag("DX50"), Tag("FMP4"), Tag("fmp4"), Tag("XVID"),
                                          Tag("DIVX"), Tag("xvid"), Tag("divx"), Tag("3IV2")};
  static constexpr uint32_t kBit30[] = {Tag("AP41"), Tag("MP42"), Tag("mp42"), Tag("DIV2"), Tag("MP43"),
                                        Tag("mp43"), Tag("DIV3"), Tag("div3"), Tag("DIV4"), Tag("div4"),
                                        Tag("DIV5"), Tag("div5"), Tag("DIV6"), Tag("div6")};
  static constexpr uint32_t kDiv1[] = {Tag("DIV1"), Tag("MPG4"), Tag("mpg4")};
  if (std::ranges::find(kBareVop, handler) != std::end(kBareVop)) return 2;
  if (std::ranges::find(kBit30, handler) != std::end(kBit30)) return 1;
  if (std::ranges::find(kDiv1, handler) != std::end(kDiv1)) return 3;
  return 0;
}

// The WAV tag table gives 16-bit PCM for tag 1; the sample size tells the real one.
AVCodecID WavCodecId(const TWaveFormat& w) {
  // av_codec_get_id wants a list of tables closed by a null pointer; the temporary array lives
  // until the call is over.
  const AVCodecID id = Avformat().av_codec_get_id(
      std::array{Avformat().avformat_get_riff_audio_tags(), static_cast<const AVCodecTag*>(nullptr)}.data(),
      w.wFormatTag);
  // Tag 1 with 24 bits becomes PCM_S24LE. Sizes not listed here, 16 among them, keep the table's
  // answer.
  if (id == AV_CODEC_ID_PCM_S16LE) {
    if (w.wBitsPerSample == 8) return AV_CODEC_ID_PCM_U8;
    if (w.wBitsPerSample == 24) return AV_CODEC_ID_PCM_S24LE;
    if (w.wBitsPerSample == 32) return AV_CODEC_ID_PCM_S32LE;
  }
  if (id == AV_CODEC_ID_PCM_F32LE && w.wBitsPerSample == 64) return AV_CODEC_ID_PCM_F64LE;
  return id;
}

}  // namespace

// Returns at most what is left of the file, so a chunk that claims 4 GB cannot make a larger
// buffer than the file itself. With 300 bytes left a request for 1000 gives 300, and a failed read
// gives none; callers must look at the size they got.
std::vector<uint8_t> TAviDemuxer::ReadBytes(uint32_t size) {
  const int64_t left = std::max<int64_t>(file_size - FReader->tell(), 0);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(size, left)));
  const int n = bytes.empty() ? 0 : FReader->read(bytes.data(), static_cast<int>(bytes.size()));
  bytes.resize(static_cast<size_t>(std::max(n, 0)));
  return bytes;
}

// Reads one chunk header after another and lets ReadChunk say how to go on. The answer is 0 after
// a normal walk, 1 when DV turned up after other streams, -1 when this is no AVI file, or
// kUseLibraryAvi. Running out of file is a normal end, so a cut file keeps what was found.
int TAviDemuxer::WalkHeader() {
  file_size = std::max<int64_t>(FReader->size(), 0);
  const uint32_t riff = FReader->rl32();
  const uint32_t riff_size = FReader->rl32();
  if (FReader->feof() || riff != kRiff) return -1;
  riff_end = FReader->tell() + riff_size;
  riff_type = FReader->rl32();
  if (riff_type == kAviForm19)
    LogInfo(QStringLiteral("\"Samsung Digimax i6 PMP\" (crappy) AVI file"));
  else if (riff_type == kAviForm)
    LogInfo(QStringLiteral("Normal AVI file"));
  else if (riff_type == kAvixForm)
    LogInfo(QStringLiteral("Extended AVI file"));
  else
    return -1;
  while (!FReader->feof()) {
    const uint32_t tag = FReader->rl32();
    const uint32_t size = FReader->rl32();
    if (FReader->feof()) break;
    // Chunks are padded to an even length: size 5 takes up 6 bytes. The sum is made in 64 bits,
    // where the largest odd size cannot wrap to 0.
    const int64_t working = int64_t(size) + (size & 1);
    LogInfo(QStringLiteral("AVI CHUNK %1, len=%2\n").arg(FourCCToText(tag)).arg(size));
    const int64_t end = FReader->tell() + working;
    TWalk walk = TWalk::Go;
    // An empty chunk ends the walk unless it is one of those named here. An empty strf is enough
    // for a subtitle stream, which needs no format data to become a text stream.
    if (working == 0) {
      if (tag == kJunk || tag == kList || tag == Tag("strn")) continue;
      if (tag != Tag("strf")) break;
      if (FCurrent && FCurrent->kind() == TAviStreamKind::Subtitle && !FCurrent->par)
        NewLibraryStream(*FCurrent, AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_TEXT);
      continue;
    }
    walk = ReadChunk(tag, size);
    if (walk == TWalk::End) break;
    if (walk == TWalk::Fail) return -1;
    if (walk == TWalk::Stop) return 1;
    if (walk == TWalk::Delegate) return kUseLibraryAvi;
    // A handler may read any part of its chunk, since this seek finds the next one. Enter skips
    // the seek, so a list's first child is read next; the walk keeps no nesting depth.
    if (walk == TWalk::Go && FReader->seek(end, SEEK_SET) < 0) break;
  }
  return 0;
}

TAviDemuxer::TWalk TAviDemuxer::ReadChunk(uint32_t tag, uint32_t size) {
  if (FindRiffMetadataEntry(tag)) {
    ReadInfoText(tag, size);
    return TWalk::Go;
  }
  switch (tag) {
    case Tag("avih"): {
      avih = TAviMainHeader::From(ReadBytes(std::min<uint32_t>(size, 56)));
      // 250 frames of 40000 microseconds make 10000000, ten seconds. The product of two 32-bit
      // values fits 64 unsigned bits and is then capped to the signed range.
      FDuration =
          static_cast<int64_t>(std::min<uint64_t>(uint64_t(avih.dwTotalFrames) * avih.dwMicroSecPerFrame, INT64_MAX));
      return TWalk::Go;
    }
    case Tag("dmlh"): odml_frames = FReader->rl32(); return TWalk::Go;
    case Tag("strh"): {
      const std::vector<uint8_t> header = ReadBytes(std::min<uint32_t>(size, 56));
      // Without a current stream the chunks that describe this one are ignored, instead of
      // overwriting the last stream kept.
      if (streams.size() >= kMaxStreams) {
        FCurrent = nullptr;
        return TWalk::Go;
      }
      streams.push_back(std::make_unique<TAviStream>(static_cast<int>(streams.size()), header));
      FCurrent = streams.back().get();
      return TWalk::Go;
    }
    case Tag("strf"): return ReadStreamFormat(size);
    case Tag("vprp"): ReadVideoProperties(size); return TWalk::Go;
    case Tag("indx"): ReadSuperIndex(size); return TWalk::Go;
    case Tag("idx1"):
      // The tag and size are already read, so 8 bytes back is where idx1 begins and the packet
      // data ends.
      movi_end = FReader->tell() - 8;
      // Once a super index or an AVIX part has been seen, idx1 is not loaded.
      if (!is_odml) ReadLegacyIndex(size + (size & 1));
      return TWalk::Go;
    // A further RIFF part is only noted and then stepped over whole; its packets are reached
    // through the index or the scan.
    case kRiff:
      if (FReader->rl32() == kAvixForm) is_odml = true;
      return TWalk::Go;
    case kList: return ReadList(size);
    case Tag("iavs"):
    // DV with audio inside one stream: alone in the file it goes to the library's demuxer,
    // otherwise the walk stops there.
    case Tag("ivas"): return streams.size() != 1 ? TWalk::Stop : TWalk::Delegate;
    default: return TWalk::Go;
  }
}

// The list's size counts from its type word, hence data_start is taken before reading it. A movi
// list of 1000 bytes at 2000 in a file of 2500 would end at 3000: it is marked truncated and
// movi_end becomes 2500. Lists other than the three header ones are skipped whole.
TAviDemuxer::TWalk TAviDemuxer::ReadList(uint32_t size) {
  const int64_t data_start = FReader->tell();
  const uint32_t type = FReader->rl32();
  if (type == Tag("hdrl") || type == Tag("strl") || type == Tag("odml")) return TWalk::Enter;
  if (type == Tag("movi")) {
    if (first_data_pos < 0) first_data_pos = FindFirstDataChunk();
    truncated = data_start + int64_t(size) > file_size;
    movi_end = std::min<int64_t>(data_start + size, file_size);
  }
  return TWalk::Go;
}

// Looks for the first chunk whose tag starts with "00" or "01" and returns the place of its
// header. Lists are entered, since packets may be grouped in them, and other chunks are skipped.
// Without a match the answer is the starting point. The reader is left wherever the search ended;
// WalkHeader's seek puts that right.
int64_t TAviDemuxer::FindFirstDataChunk() {
  const int64_t start = FReader->tell();
  while (!FReader->feof()) {
    const int64_t at = FReader->tell();
    const uint32_t tag = FReader->rl32();
    const uint32_t size = FReader->rl32();
    if (FReader->feof()) break;
    const char c0 = char(tag & 0xFF), c1 = char(tag >> 8 & 0xFF);
    if (c0 == '0' && (c1 == '0' || c1 == '1')) return at;
    if (tag == kList || tag == kRiff) {
      FReader->rl32();  // the list type or the form; its contents follow
      continue;
    }
    if (FReader->skip(int64_t(size) + (size & 1)) < 0) break;
  }
  return start;
}

void TAviDemuxer::ReadInfoText(uint32_t tag, uint32_t size) {
  std::vector<uint8_t> bytes = ReadBytes(size);
  // The text ends at its first zero byte, or with the data when there is none.
  const auto zero = std::ranges::find(bytes, uint8_t(0));
  const QByteArray text(reinterpret_cast<const char*>(bytes.data()), zero - bytes.begin());
  if (!FCurrent || !FCurrent->par) return;
  // av_dict_set may replace the dictionary's pointer, so the owner lets go of it here and takes
  // the final one back at the end.
  AVDictionary* d = FCurrent->metadata.release();
  Avutil().av_dict_set(&d, FindRiffMetadataEntry(tag)->id, text.constData(), 0);
  const TISO639_Table* row = nullptr;
  if (!Avutil().av_dict_get(d, "language", nullptr, 0) && FindIso639(QString::fromUtf8(text), row) && row) {
    // The table's code is cut to three characters; the QByteArray adds the closing zero that
    // av_dict_set needs.
    const QByteArray code(row->Iso639_2, 3);
    Avutil().av_dict_set(&d, "language", code.constData(), 0);
  }
  FCurrent->metadata.reset(d);
}

void TAviDemuxer::ReadVideoProperties(uint32_t size) {
  if (size < 36 || !FCurrent) return;
  FCurrent->vprp = ReadBytes(36);
  const std::span<const uint8_t> v(FCurrent->vprp);
  const uint32_t den = Le16(v, 20), num = Le16(v, 22);
  const uint32_t width = Le32(v, 24), height = Le32(v, 28);
  if (!num || !den || !width || !height) return;
  // Pixel shape is the frame's aspect times height over width. For 4:3 at 720x576 that is
  // 2304/2160, which the common divisor 144 brings down to 16/15.
  const uint64_t n = uint64_t(num) * height, d = uint64_t(den) * width;
  const uint64_t g = std::gcd(n, d);
  bool exact = false;
  FCurrent->sar = ReduceRational(static_cast<int64_t>(n / g), static_cast<int64_t>(d / g), INT32_MAX, exact);
}

void TAviDemuxer::ReadSuperIndex(uint32_t size) {
  if (size < 24 || !FCurrent) return;
  // Set before the entries are read, so an idx1 later in the file is left out even when this index
  // turns out empty.
  is_odml = true;
  FReader->rl16();  // wLongsPerEntry
  FReader->r8();    // bIndexSubType
  FReader->r8();    // bIndexType
  const uint32_t in_use = FReader->rl32();
  FReader->skip(16);  // dwChunkId, three reserved words
  // The fixed part takes 24 bytes and an entry 16. A chunk of 56 bytes that claims 10 entries is
  // read as (56 - 24) / 16 = 2.
  const uint32_t count = std::min<uint32_t>(in_use, (size - 24) / 16);
  FCurrent->has_super_index = true;
  FCurrent->super_indexes.clear();
  for (uint32_t i = 0; i < count && !FReader->feof(); ++i) {
    Tavi_super_index e;
    e.qwOffset = FReader->rl64();
    e.dwSize = FReader->rl32();
    e.dwDuration = FReader->rl32();
    // An entry cut off by the end of the file is dropped.
    if (!FReader->feof()) FCurrent->super_indexes.push_back(e);
  }
}

void TAviDemuxer::ReadLegacyIndex(uint32_t working) {
  FIdx1 = ReadBytes(working);
  // Keeps whole 16-byte entries only: 100 bytes become 96.
  FIdx1.resize(FIdx1.size() / 16 * 16);
}

// A second format chunk for the same stream changes its type and codec but keeps its parameters
// object and lib_index, so the output numbering has no gaps or repeats.
TAviStream& TAviDemuxer::NewLibraryStream(TAviStream& s, AVMediaType type, AVCodecID id) {
  if (!s.par) {
    s.par.reset(Avcodec().avcodec_parameters_alloc());
    if (!s.par) throw std::bad_alloc();
    s.lib_index = FLibraryStreams++;
  }
  s.par->codec_type = type;
  s.par->codec_id = id;
  return s;
}

// The stream's own scale and rate come first, such as 1001/30000. Next is the file's frame time,
// where 40000 microseconds give 1/25, and 1/25 is also the last resort.
void TAviDemuxer::SetTimeBase(TAviStream& s) {
  if (s.strh.dwScale && s.strh.dwRate)
    s.set_pts_info(s.strh.dwScale, s.strh.dwRate);
  else if (avih.dwMicroSecPerFrame)
    s.set_pts_info(avih.dwMicroSecPerFrame, 1000000);
  else
    s.set_pts_info(1, 25);
}

// Needs s.par, so NewLibraryStream comes first; extradata already set is kept. The buffer comes
// from FFmpeg's allocator because the parameters free it, and its zeroed padding lets decoders
// read a little past the end.
void TAviDemuxer::SetExtradata(TAviStream& s, std::span<const uint8_t> bytes) {
  if (bytes.empty() || s.par->extradata) return;
  s.par->extradata = static_cast<uint8_t*>(Avutil().av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!s.par->extradata) throw std::bad_alloc();
  std::copy(bytes.begin(), bytes.end(), s.par->extradata);
  s.par->extradata_size = static_cast<int>(bytes.size());
}

TAviDemuxer::TWalk TAviDemuxer::ReadStreamFormat(uint32_t size) {
  if (!FCurrent) return TWalk::Go;
  TAviStream& s = *FCurrent;
  std::vector<uint8_t> chunk = ReadBytes(size);
  switch (s.kind()) {
    case TAviStreamKind::Video: return ReadVideoFormat(s, std::move(chunk), size + (size & 1));
    case TAviStreamKind::Audio: ReadAudioFormat(s, std::move(chunk)); return TWalk::Go;
    case TAviStreamKind::Data:
      NewLibraryStream(s, AVMEDIA_TYPE_DATA, AV_CODEC_ID_NONE);
      SetTimeBase(s);
      return TWalk::Go;
    case TAviStreamKind::Subtitle:
      NewLibraryStream(s, AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_TEXT);
      SetTimeBase(s);
      return TWalk::Go;
    case TAviStreamKind::None: break;
  }
  // These types have no kind of their own and mean DV. Any other unknown type becomes a data
  // stream with the chunk as its extradata.
  if (s.strh.fccType == Tag("iavs") || s.strh.fccType == Tag("ivas")) return TWalk::Delegate;
  NewLibraryStream(s, AVMEDIA_TYPE_DATA, AV_CODEC_ID_NONE);
  SetTimeBase(s);
  SetExtradata(s, chunk);
  s.st_start_time = s.strh.dwStart;
  s.st_duration = s.strh.dwLength;
  return TWalk::Go;
}

TAviDemuxer::TWalk TAviDemuxer::ReadVideoFormat(TAviStream& s, std::vector<uint8_t> chunk, uint32_t working) {
  const size_t chunk_size = chunk.size();
  // A short header is filled with zeros up to 40 bytes so that its fields can be read; chunk_size
  // keeps the true length for the extradata below.
  chunk.resize(std::max<size_t>(chunk.size(), 40));
  TBitmapInfo bi = TBitmapInfo::From(chunk);
  bi.biSize = std::min<uint32_t>(bi.biSize, static_cast<uint32_t>(chunk.size()));
  // An uncompressed or RLE picture may carry a palette behind its 40-byte header. biSize is made
  // to cover it: 40 + 1024 bytes for 256 colours give 1064.
  if ((bi.biCompression == 0 || bi.biCompression == 1) && bi.biSize == 40) bi.biSize = working;
  // Written back in little-endian order, so the header kept in bih agrees with the corrected
  // biSize.
  for (int i = 0; i < 4; ++i) chunk[i] = uint8_t(bi.biSize >> (8 * i));
  s.bih = chunk;
  // Streams already made are worth keeping, so the walk stops; with none, the library's demuxer
  // takes the file.
  if (IsDvHandler(bi.biCompression)) return FLibraryStreams > 0 ? TWalk::Stop : TWalk::Delegate;

  const AVCodecID id = Avformat().av_codec_get_id(
      std::array{Avformat().avformat_get_riff_video_tags(), static_cast<const AVCodecTag*>(nullptr)}.data(),
      bi.biCompression);
  NewLibraryStream(s, AVMEDIA_TYPE_VIDEO, id);
  AVCodecParameters& par = *s.par;
  s.st_start_time = s.strh.dwStart;
  s.st_duration = s.strh.dwLength;
  par.codec_tag = bi.biCompression;
  par.bits_per_coded_sample = par.bits_per_raw_sample = static_cast<int>(bi.biBitCount);
  if (bi.biCompression == 0) {
    // The sign of biHeight gives the row order, and par.height loses it below. The tag keeps it:
    // -480 gives "TOPU" and height 480.
    par.codec_tag = bi.biHeight > 0 ? Tag("TOPD") : Tag("TOPU");
    par.frame_size = static_cast<int>(bi.biSizeImage);
    par.format = DibPixelFormat(static_cast<int>(bi.biBitCount));
  } else if (bi.biCompression == Tag("DXSB")) {
    par.codec_type = AVMEDIA_TYPE_SUBTITLE;
    par.codec_id = AV_CODEC_ID_NONE;
  } else if (const TRawPictureFormat* raw = FindRawPictureFormat(bi.biCompression)) {
    par.format = raw->Format;
    if (raw->SizedByHeader) par.frame_size = static_cast<int>(bi.biSizeImage);
  }
  s.idxfix_divx = KeyFrameFix(bi.biCompression);
  SetTimeBase(s);
  par.width = bi.biWidth;
  // INT32_MIN has no positive counterpart, so std::abs would overflow on it.
  par.height = bi.biHeight == INT32_MIN ? INT32_MAX : std::abs(bi.biHeight);
  if (chunk_size > 40) SetExtradata(s, std::span<const uint8_t>(chunk).subspan(40, chunk_size - 40));
  return TWalk::Go;
}

void TAviDemuxer::ReadAudioFormat(TAviStream& s, std::vector<uint8_t> chunk) {
  const size_t chunk_size = chunk.size();
  // A plain 16-byte PCM header has no cbSize; the zero filling makes it read as 0.
  chunk.resize(std::max<size_t>(chunk.size(), 18));
  s.wfeh = chunk;
  const TWaveFormat w = TWaveFormat::From(chunk);
  NewLibraryStream(s, AVMEDIA_TYPE_AUDIO, WavCodecId(w));
  AVCodecParameters& par = *s.par;
  par.format = AV_SAMPLE_FMT_S16;
  SetTimeBase(s);
  // cbSize is capped by what the chunk holds: 100 claimed in a chunk of 40 bytes gives 22.
  if (w.cbSize && chunk_size > 18)
    SetExtradata(s, std::span<const uint8_t>(chunk).subspan(18, std::min<size_t>(w.cbSize, chunk_size - 18)));
  s.st_start_time = s.strh.dwStart;
  s.st_duration = s.strh.dwLength;
  par.codec_tag = w.wFormatTag;
  par.bits_per_raw_sample = 16;
  // Decoders of ADPCM and PCM variants size their samples by it.
  par.bits_per_coded_sample = static_cast<int>(w.wBitsPerSample);
  // Only the number of channels is taken from the header, so no speaker order is claimed.
  par.ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
  par.ch_layout.nb_channels = static_cast<int>(w.nChannels);
  par.block_align = static_cast<int>(w.nBlockAlign);
  par.sample_rate = static_cast<int>(w.nSamplesPerSec);
  par.bit_rate = int64_t(w.nAvgBytesPerSec) * 8;
  s.need_parsing = par.codec_id == AV_CODEC_ID_AAC ? AVSTREAM_PARSE_NONE : AVSTREAM_PARSE_HEADERS;
}
