/*
 * Turns a stream's codec parameters into one line of display text. DescribeAvStream collects the
 * parts in a fixed order, codec first and bit rate last, and leaves out a value that is not set,
 * so the list varies in length. Kind supplies the word before the colon, and Name turns FFmpeg's C
 * strings into text.
 */
#include "mediaio/input/AvStreamDescription.h"

#include <QStringList>

#include "media/ff/AvLibraries.h"

namespace {

QString Kind(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return QStringLiteral("Video");
    case AVMEDIA_TYPE_AUDIO: return QStringLiteral("Audio");
    case AVMEDIA_TYPE_DATA: return QStringLiteral("Data");
    case AVMEDIA_TYPE_SUBTITLE: return QStringLiteral("Subtitle");
    case AVMEDIA_TYPE_ATTACHMENT: return QStringLiteral("Attachment");
    default: return QStringLiteral("Unknown");
  }
}

// FFmpeg's format name lookups return null for a format they do not know; "none" keeps such a part
// readable in the list.
QString Name(const char* text) { return text ? QString::fromUtf8(text) : QStringLiteral("none"); }

}  // namespace

QString DescribeAvStream(const AVCodecParameters& par) {
  QStringList parts;
  QString codec = Name(Avcodec().avcodec_get_name(par.codec_id));
  // The profile joins the codec's own part rather than becoming another list entry.
  if (par.profile != FF_PROFILE_UNKNOWN) codec += QStringLiteral(" (%1)").arg(par.profile);
  parts << codec;
  if (par.codec_type == AVMEDIA_TYPE_AUDIO) {
    if (par.sample_rate > 0) parts << QStringLiteral("%1 Hz").arg(par.sample_rate);
    if (par.ch_layout.nb_channels > 0) parts << QStringLiteral("%1 channels").arg(par.ch_layout.nb_channels);
    // AVCodecParameters::format is a plain int, a sample format for audio and a pixel format for
    // video, with -1 for unknown; hence the check and a different cast in each branch.
    if (par.format >= 0) parts << Name(Avutil().av_get_sample_fmt_name(static_cast<AVSampleFormat>(par.format)));
  } else if (par.codec_type == AVMEDIA_TYPE_VIDEO) {
    if (par.format >= 0) parts << Name(Avutil().av_get_pix_fmt_name(static_cast<AVPixelFormat>(par.format)));
    if (par.width > 0 && par.height > 0) parts << QStringLiteral("%1x%2").arg(par.width).arg(par.height);
  }
  if (par.bit_rate > 0) parts << QStringLiteral("%1 kb/s").arg(par.bit_rate / 1000);
  return Kind(par.codec_type) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}
