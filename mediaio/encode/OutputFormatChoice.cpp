#include "mediaio/encode/OutputFormatChoice.h"

#include <QFileInfo>

#include "media/ff/AvLibraries.h"

namespace {
// The maker's own muxer wrote the encoded MP3 packets as they came; FFmpeg's "mp3"
// muxer does the same and adds the frame-count header players read the length from.
constexpr char kMp3MuxerAlias[] = "VUV_Muxer";
}  // namespace

QString OutputFormatNameForFile(const QString& file_name) {
  const QString ext = QFileInfo(file_name).suffix().left(3);
  if (ext == QLatin1String("mp4") || ext == QLatin1String("mov")) return QStringLiteral("mp4");
  if (ext == QLatin1String("avi")) return QStringLiteral("avi");
  if (ext == QLatin1String("mkv")) return QStringLiteral("matroska");
  return QString::fromLatin1(kMp3MuxerAlias);
}

const AVOutputFormat* FindAvOutputFormat(const QString& name) {
  if (name.isEmpty()) return nullptr;
  const QByteArray wanted = name == QLatin1String(kMp3MuxerAlias) ? QByteArrayLiteral("mp3") : name.toUtf8();
  return Avformat().av_guess_format(wanted.constData(), nullptr, nullptr);
}
