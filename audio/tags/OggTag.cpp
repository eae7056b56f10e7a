/*
 * Offers the Vorbis comments of an Ogg file as tag lines. Probe looks only at the start of the
 * first page, so other Ogg content passes it and is refused by Decode.
 */
#include "audio/tags/OggTag.h"

#include "audio/tags/OggCommentReader.h"
#include "audio/tags/TagBytes.h"

bool TOggTag::Probe(TStream& S) {
  const QByteArray h = ReadTagBytes(S, 0, 6);
  if (h.size() < 6 || !h.startsWith("OggS") || h[4] != 0 || static_cast<uint8_t>(h[5]) > 7) return false;
  FPosition = 0;
  FTagPresent = true;
  return true;
}

bool TOggTag::Decode(TStream& S) {
  const std::optional<TVorbisComments> vc = ReadOggVorbisComments(S);
  if (!vc) return false;
  for (const QByteArray& comment : vc->Comments) AddLine(QString::fromUtf8(comment));
  return true;
}
