/*
 * Reads a VobSub pair: the .idx text gives settings, palette, languages and timestamps, and the
 * .sub file gives the picture data. Load passes the index lines in order to ParseIdxLine, where an
 * "id" line selects FCurrent_Stream and the "timestamp" lines after it belong to that stream.
 * AddTimestamp makes a frame for a timestamp, and ReadSubPacket fills it by gathering the unit
 * from 2048-byte packs. SubH is open only while Load parses, and only when there is a frame list.
 */
#include "subtitles/subtitlefile/SubIdxSubtitleFile.h"

#include <cmath>
#include <cstring>

#include "subtitles/subtitlefile/SubIdxSubtitleFrame.h"
#include "subtitles/subtitlefile/SubtitleText.h"
#include "dvd/titleset/IfoFieldEncodings.h"
#include "foundation/locale/LanguageTable.h"
#include "foundation/streams/FileCluster.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"
#include "media/ff/AvLibraries.h"

namespace {

constexpr int kPack = 2048;

// Unreadable text gives 0, so callers cannot tell it from a written zero.
int Number(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// "RRGGBB" as an opaque colour; false when it does not read.
bool HexColour(const QString& text, TRGBA& colour) {
  bool ok = false;
  const uint32_t v = text.trimmed().toUInt(&ok, 16);
  if (!ok || v > 0xFFFFFF) return false;
  colour = TRGBA{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 255};
  return true;
}

// Exactly count colours, else false (a short list has no colours to repeat).
template <size_t N>
bool HexColours(const QString& list, std::array<TRGBA, N>& out) {
  const QStringList items = list.split(u',');
  if (items.size() < static_cast<qsizetype>(N)) return false;
  // Read into a local array first, so a bad item leaves out unchanged. Items beyond the first N
  // are ignored.
  std::array<TRGBA, N> read{};
  for (size_t i = 0; i < N; ++i)
    if (!HexColour(items[static_cast<qsizetype>(i)], read[i])) return false;
  out = read;
  return true;
}

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The substream and payload of one program-stream pack; false for a pack that is not an
// MPEG-2 pack holding a private-stream-1 PES packet, or whose lengths run past it.
bool LocatePes(const uint8_t* pack, int& substream, int& payload, int& length) {
  if (pack[0] != 0 || pack[1] != 0 || pack[2] != 1 || pack[3] != 0xBA) return false;
  // The pack header is 14 bytes plus the stuffing counted in the low three bits of byte 13.
  const int pes = 14 + (pack[13] & 7);
  if (pes + 10 > kPack || pack[pes] != 0 || pack[pes + 1] != 0 || pack[pes + 2] != 1 || pack[pes + 3] != 0xBD)
    return false;
  // The PES length counts from the byte after its own field, 6 bytes into the packet; the end is
  // cut to the pack. With no stuffing, a length of 2028 and 5 header bytes, the packet starts at
  // 14 and ends at 2048, the substream is byte 28, and the payload is 2019 bytes from 29.
  const int end = std::min(pes + 6 + Be16(pack + pes + 4), kPack);
  const int h = pack[pes + 8];
  if (pes + 9 + h >= end) return false;
  substream = pack[pes + 9 + h];
  payload = pes + 10 + h;
  length = end - payload;
  return length >= 0;
}

}  // namespace

// Takes a whole timestamp value as it stands: "00:01:02:500, filepos: 000001000" splits into five
// parts, the fourth is cut at its comma to "500", and the result is 62500.
int64_t ParseIdxTime(const QString& text) {
  const QStringList parts = text.split(u':');
  if (parts.size() >= 4) {
    bool ok[4];
    const int64_t h = parts[0].trimmed().toLongLong(&ok[0]), m = parts[1].trimmed().toLongLong(&ok[1]),
                  s = parts[2].trimmed().toLongLong(&ok[2]);
    const int64_t ms = parts[3].section(u',', 0, 0).trimmed().toLongLong(&ok[3]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || h < 0 || m < 0 || s < 0 || ms < 0 || h > 1'000'000) return -1;
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
  }
  bool ok = false;
  const int64_t v = text.trimmed().toLongLong(&ok);
  return ok ? v : -1;
}

TSubIdxSubtitleFile::TSubIdxSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList)
    : TAbstractSubtitleFile(Collection, FrameList) {
  Ffile_type = QStringLiteral("VOBSUB (sub/idx)");
}

// The signature may stand anywhere in the probed bytes; the name and extension play no part. A
// score of 100 ends the search in TSubtitleCollection::Get_Class.
int TSubIdxSubtitleFile::probe(const QString&, const QString&, int Probe_Size, const char* Probe_Data) {
  if (!Probe_Data || Probe_Size <= 0) return 0;
  return QByteArray::fromRawData(Probe_Data, Probe_Size).contains("VobSub index file") ? 100 : 0;
}

// The values repeat the member initialisers in the header, so a changed default must be changed in
// both places.
void TSubIdxSubtitleFile::Clear() {
  TAbstractSubtitleFile::Clear();
  FScaleX = FScaleY = FOriginX = FOriginY = 0;
  FAlpha = 255;
  FSmooth = true;
  FFadeInMs = FFadeOutMs = 50;
  FTime_Offset_Ms = 0;
  FForced_Subs = false;
  FInt_RGB = {};
  FCustom_Colors = false;
  FTransport_idx = {};
  FColors = {};
  FLangIdx = 0;
  FCurrent_Stream = nullptr;
}

QString TSubIdxSubtitleFile::SubName() const { return ChangeFileExtPart(Ffile_name, QStringLiteral(".sub")); }

QString TSubIdxSubtitleFile::IdxName() const { return ChangeFileExtPart(Ffile_name, QStringLiteral(".idx")); }

bool TSubIdxSubtitleFile::AllFileExists() const {
  return GetFileSizeLong(SubName()) > 0 && GetFileSizeLong(IdxName()) > 0;
}

// Both names are compared as .sub, so either half of the pair matches.
bool TSubIdxSubtitleFile::ContainsFile(const QString& name) const {
  return ChangeFileExtPart(name, QStringLiteral(".sub")).compare(SubName(), Qt::CaseInsensitive) == 0;
}

int TSubIdxSubtitleFile::GetFileList(TFileCluster& Cluster) const {
  Cluster.Clear();
  Cluster.AddFileAtom(SubName());
  Cluster.AddFileAtom(IdxName());
  return 2;
}

// Needs the 64 bytes that Load has checked: 16 entries of 4. Alpha is not written here.
bool TSubIdxSubtitleFile::LoadRawIdxPalette() {
  const auto* p = reinterpret_cast<const uint8_t*>(FMemory_Stream.constData());
  for (int i = 0; i < 16; ++i) {
    uint8_t rgb[3];
    YCrCbToRgb(p + std::ptrdiff_t{4} * i, rgb);
    FInt_RGB[i].R = rgb[0], FInt_RGB[i].G = rgb[1], FInt_RGB[i].B = rgb[2];
  }
  Finternal_Palette->load_RGBA(FInt_RGB);
  FHave_Palette = true;
  return true;
}

bool TSubIdxSubtitleFile::Load(uint32_t) {
  TAbstractSubtitleFile::Load(0);
  if (FMemory_Stream.isEmpty() && !AllFileExists()) return false;
  if (FMemory_Stream.size() == 64) return LoadRawIdxPalette();
  QByteArray idx = FMemory_Stream;
  if (idx.isEmpty()) {
    QFile file(IdxName());
    if (!file.open(QIODevice::ReadOnly)) return false;
    idx = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
  }
  // The .sub file is needed even when the index comes from memory, because the frames' data is
  // read during parsing.
  if (FFrameList) {
    SubH.setFileName(SubName());
    if (!SubH.open(QIODevice::ReadOnly)) return false;
  }
  // Timestamps before the first "id" line have no stream and are skipped.
  FCurrent_Stream = nullptr;
  for (const QString& line : SubtitleLines(DecodeSubtitleText(idx, 28591))) ParseIdxLine(line.trimmed());
  SubH.close();
  return Loaded();
}

// Keys must match exactly, case included. The value is cut to 255 characters; 16 palette colours
// joined by ", " need 16 x 6 + 15 x 2 = 126.
void TSubIdxSubtitleFile::ParseIdxLine(const QString& line) {
  if (line.isEmpty() || line.startsWith(u'#')) return;
  const qsizetype colon = line.indexOf(u':');
  if (colon < 0) return;
  const QString key = line.left(colon);
  const QString value = line.mid(colon + 1, 255).trimmed();
  if (key == QStringLiteral("size")) {
    const qsizetype x = value.indexOf(u'x');
    if (x <= 0) return;
    SetPlayResX(Number(value.left(x)));
    SetPlayResY(Number(value.mid(x + 1)));
  } else if (key == QStringLiteral("org")) {
    const qsizetype c = value.indexOf(u',');
    FOriginX = c > 0 ? Number(value.left(c)) : 0;
    FOriginY = c > 0 ? Number(value.mid(c + 1)) : 0;
  } else if (key == QStringLiteral("scale")) {
    const qsizetype pct = value.indexOf(u'%'), comma = value.indexOf(u',');
    // A percent sign counts for X only if it comes before the comma: "100, 50%" gives X 100 and Y
    // 50. A lone "50%" gives X 50 and Y 0.
    FScaleX = Number(pct >= 0 && (comma < 0 || pct < comma) ? value.left(pct) : comma >= 0 ? value.left(comma) : value);
    const QString rest = comma >= 0 ? value.mid(comma + 1) : QString();
    const qsizetype pct2 = rest.indexOf(u'%');
    FScaleY = Number(pct2 >= 0 ? rest.left(pct2) : rest);
  } else if (key == QStringLiteral("alpha")) {
    const qsizetype pct = value.indexOf(u'%');
    // v x 255 / 100: 50 % is 127.5, which rounds to even 128 (50 x 2.55 would not).
    const int v = pct >= 0 ? static_cast<int>(std::nearbyint(Number(value.left(pct)) * 255.0 / 100)) : Number(value);
    FAlpha = std::clamp(v, 0, 255);
  } else if (key == QStringLiteral("smooth")) {
    FSmooth = value.toUpper().contains(QStringLiteral("ON"));
  } else if (key == QStringLiteral("fadein/out")) {
    const qsizetype c = value.indexOf(u',');
    FFadeInMs = Number(c >= 0 ? value.left(c) : value);
    FFadeOutMs = c >= 0 ? Number(value.mid(c + 1)) : 0;
  } else if (key == QStringLiteral("time offset")) {
    FTime_Offset_Ms = ParseIdxTime(value);
  } else if (key == QStringLiteral("forced subs")) {
    FForced_Subs = value.toUpper().contains(QStringLiteral("ON"));
  } else if (key == QStringLiteral("palette")) {
    std::array<TRGBA, 16> palette{};
    // A short or unreadable list keeps the palette that was there before.
    if (!HexColours(value, palette)) return;
    FInt_RGB = palette;
    Finternal_Palette->load_RGBA(FInt_RGB);
    FHave_Palette = true;
  } else if (key == QStringLiteral("custom colors")) {
    FCustom_Colors = value.toUpper().contains(QStringLiteral("ON"));
    const qsizetype tridx = value.indexOf(QStringLiteral("tridx:"));
    if (tridx >= 0) {
      bool ok = false;
      uint32_t t = value.mid(tridx + 6).section(u',', 0, 0).trimmed().toUInt(&ok, 16);
      if (!ok) t = 4096;
      // One hex digit per entry, highest first: "1000" gives 1, 0, 0, 0, as does the fallback 4096
      // (0x1000).
      for (int i = 0; i < 4; ++i) FTransport_idx[i] = static_cast<uint8_t>(t >> (12 - 4 * i) & 0xF);
    }
    const qsizetype colors = value.indexOf(QStringLiteral("colors:"));
    if (colors >= 0) HexColours(value.mid(colors + 7), FColors);
  } else if (key == QStringLiteral("langidx")) {
    FLangIdx = Number(value);
  } else if (key == QStringLiteral("id")) {
    AddLanguage(value);
  } else if (key == QStringLiteral("timestamp")) {
    AddTimestamp(value);
  }
}

// Works by fixed columns: in "en, index: 0" the language is the first two characters and the
// number starts at column 11. The mask keeps ids within 0..31, so 32 would become 0.
void TSubIdxSubtitleFile::AddLanguage(const QString& value) {
  const int id = Number(value.mid(11, 2)) & 31;
  Tinput_stream* stream = nullptr;
  // A stream already present under this id is reused with its language, style and discard flag.
  if (!FStreams->Find_stream_by_id(id, stream)) {
    stream = FStreams->Add();
    stream->Setstream_index(id);
    stream->Setst_stream_type(AVMEDIA_TYPE_SUBTITLE);
    stream->Setst_codec_id(AV_CODEC_ID_DVD_SUBTITLE);
    stream->Setlanguage(GetIso639_2Code(value.left(2)));
    stream->Setdescription(Iso639ByCode(value.left(2)).latin_name.toString());
    stream->SetCopy(true);
  }
  FCurrent_Stream = stream;
}

void TSubIdxSubtitleFile::AddTimestamp(const QString& value) {
  if (!FCurrent_Stream) return;
  const qsizetype at = value.indexOf(QStringLiteral("filepos:"));
  if (at < 0) return;
  bool ok = false;
  // The file position is hexadecimal: "000001000" is byte 4096 of the .sub file.
  const int64_t P = value.mid(at + 8, 32).trimmed().toLongLong(&ok, 16);
  const int64_t T = ParseIdxTime(value);
  if (!ok || P < 0 || T < 0) return;
  if (FFrameList && !FCurrent_Stream->Discard()) {
    auto frame = std::make_unique<TSubIdxSubtitleFrame>(this);
    frame->FFilePos = P;
    frame->FromMs = T;
    frame->Source_Index = static_cast<uint8_t>(FCurrent_Stream->Index());
    frame->FStyle = FCurrent_Stream->Style();
    // A frame whose unit cannot be read whole is dropped, yet the timestamp still counts as an
    // entry below.
    if (ReadSubPacket(*frame)) FFrameList->SortAdd(std::move(frame));
  }
  // A timestamp carries no end time, so the file's duration allows one second (1000000
  // microseconds) after it; the stream's duration stops at the start time.
  Fduration_from_file = std::max(Fduration_from_file, T * 1000 + 1000000);
  FCurrent_Stream->inc_entries();
  FCurrent_Stream->SetStream_Duration(std::max(FCurrent_Stream->Stream_Duration(), T * 1000));
}

// Must run while SubH is open. The first pack fixes the substream; packs of other substreams in
// between are skipped, as are packs LocatePes rejects.
bool TSubIdxSubtitleFile::ReadSubPacket(TSubIdxSubtitleFrame& frame) {
  if (!SubH.isOpen() || !SubH.seek(frame.FFilePos)) return false;
  uint8_t pack[kPack];
  if (SubH.read(reinterpret_cast<char*>(pack), kPack) != kPack) return false;
  int d = 0, payload = 0, length = 0;
  if (!LocatePes(pack, d, payload, length) || length < 2) return false;
  // The unit opens with its own total size, these two bytes included. It is checked against the
  // bytes left in the file before memory is allocated.
  const int n = Be16(pack + payload);
  if (n < 4 || SubH.size() - SubH.pos() + length < n) return false;
  auto* data = static_cast<uint8_t*>(Avutil().av_mallocz(static_cast<size_t>(n) + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!data) return false;
  // The frame owns the buffer from here on, so a later failure frees it together with the frame.
  frame.SetData(data, n);
  int copied = std::min(length, n);
  std::memcpy(data, pack + payload, static_cast<size_t>(copied));
  while (copied < n && SubH.read(reinterpret_cast<char*>(pack), kPack) == kPack) {
    int sub = 0;
    if (!LocatePes(pack, sub, payload, length) || sub != d) continue;
    // A unit of 5000 bytes in packs of 2019 payload bytes takes 2019, 2019 and then 962, leaving
    // the rest of the last pack.
    const int take = std::min(length, n - copied);
    std::memcpy(data + copied, pack + payload, static_cast<size_t>(take));
    copied += take;
  }
  return copied == n;
}
