/*
 * CommentPacket turns pages back into packets and returns the second one, and
 * ReadOggVorbisComments then cuts that packet into the vendor string and the comments. Broken
 * framing ends in nullopt. A comment list that ends early still returns the comments read before
 * the break.
 */
#include "audio/tags/OggCommentReader.h"

#include "audio/tags/TagBytes.h"
#include "foundation/streams/Stream.h"

namespace {
// The fixed part of a page header. Its last byte, at offset 26, holds the number of lacing bytes
// that follow.
constexpr int kPageHeader = 27;
// A comment header beyond this is not read: the preview needs titles, not pictures.
constexpr qsizetype kMaxCommentPacket = qsizetype{16} * 1024 * 1024;

// Collects the first two packets of the stream of the first page's serial number.
std::optional<QByteArray> CommentPacket(TStream& S) {
  // The serial of the first page selects the stream, and pages with another serial are stepped
  // over. Each round moves pos on by at least 27 bytes, so the walk ends even on pages without a
  // body.
  const int64_t fileSize = S.GetSize();
  int64_t pos = 0;
  bool haveSerial = false;
  uint32_t serial = 0;
  int packetIndex = 0;
  QByteArray packet;
  while (pos + kPageHeader <= fileSize) {
    const QByteArray head = ReadTagBytes(S, pos, kPageHeader);
    if (head.size() < kPageHeader || !head.startsWith("OggS") || head[4] != 0) return std::nullopt;
    TTagCursor c(head, 14);
    const uint32_t pageSerial = c.Le32();
    const auto segments = static_cast<uint8_t>(head[26]);
    const QByteArray lacing = ReadTagBytes(S, pos + kPageHeader, segments);
    if (lacing.size() < segments) return std::nullopt;
    int64_t bodyLen = 0;
    for (char l : lacing) bodyLen += static_cast<uint8_t>(l);
    const int64_t bodyPos = pos + kPageHeader + segments;
    if (!haveSerial) {
      serial = pageSerial;
      haveSerial = true;
    }
    if (pageSerial == serial) {
      const QByteArray body = ReadTagBytes(S, bodyPos, bodyLen);
      if (body.size() < bodyLen) return std::nullopt;
      qsizetype at = 0;
      for (char l : lacing) {
        const auto n = static_cast<uint8_t>(l);
        packet.append(body.mid(at, n));
        at += n;
        if (packet.size() > kMaxCommentPacket) return std::nullopt;
        // A lacing value of 255 means the packet goes on, possibly on the next page, so packet is
        // kept across pages. 300 bytes are laced as 255, 45, and 510 bytes as 255, 255, 0.
        if (n < 255) {  // a packet ends here
          if (packetIndex == 0 && !packet.startsWith("\x01vorbis")) return std::nullopt;
          if (packetIndex == 1) return packet;
          ++packetIndex;
          packet.clear();
        }
      }
    }
    pos = bodyPos + bodyLen;
  }
  return std::nullopt;
}
}  // namespace

std::optional<TVorbisComments> ReadOggVorbisComments(TStream& S) {
  const std::optional<QByteArray> packet = CommentPacket(S);
  if (!packet || !packet->startsWith("\x03vorbis")) return std::nullopt;
  TTagCursor c(*packet, 7);
  TVorbisComments out;
  out.Vendor = c.Take(c.Le32());
  const uint32_t count = c.Le32();
  if (c.Short()) return std::nullopt;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t len = c.Le32();
    // A huge count or length ends here, before Take, so no clipped comment enters the list.
    if (c.Short() || len > c.Left()) break;
    out.Comments << c.Take(len);
  }
  return out;
}
