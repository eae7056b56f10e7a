#include "media/registry/AvFormatInput.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/log/Log.h"
#include "foundation/streams/QelFileStream.h"
#include "media/ff/AvLibraries.h"
#include "media/registry/AvStreamIO.h"

namespace {

QString AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Avutil().av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

std::unique_ptr<TAvStreamIO> OpenForReading(const QString& path) {
  auto stream = TQelFileStream::Create_to_read(path);
  if (!stream || !stream->Opened()) return nullptr;
  return std::make_unique<TAvStreamIO>(std::move(stream), false);
}

}  // namespace

TAvFormatInput::TAvFormatInput(const QString& path, const AVInputFormat* fmt) {
  FFolder = QFileInfo(path).absoluteDir().canonicalPath();
  FIO = OpenForReading(path);
  if (!FIO) throw EQelIoError(QStringLiteral("Cannot open \"%1\" for reading").arg(path).toStdString());
  Open(path, fmt);
}

TAvFormatInput::TAvFormatInput(std::unique_ptr<TStream> stream, const QString& name, const QString& folder,
                               const AVInputFormat* fmt)
    : FFolder(QDir(folder).canonicalPath()), FIO(std::make_unique<TAvStreamIO>(std::move(stream), false)) {
  Open(name, fmt);
}

void TAvFormatInput::Open(const QString& path, const AVInputFormat* fmt) {
  const TAvformatEntries& av = Avformat();
  FContext = av.avformat_alloc_context();
  if (!FContext) throw EQelError("out of memory for a media format context");
  FContext->pb = FIO->Context();
  FContext->flags |= AVFMT_FLAG_CUSTOM_IO;
  FContext->opaque = this;
  FContext->io_open = OpenCompanion;
  FContext->io_close2 = CloseCompanion;
  // On failure avformat_open_input frees the context itself.
  int err = av.avformat_open_input(&FContext, path.toUtf8().constData(), fmt, nullptr);
  if (err >= 0) {
    err = av.avformat_find_stream_info(FContext, nullptr);
    if (err < 0) av.avformat_close_input(&FContext);
  }
  if (err < 0)
    throw EQelBadInput(QStringLiteral("\"%1\" cannot be read as media: %2").arg(path, AvErrorText(err)).toStdString());
}

TAvFormatInput::~TAvFormatInput() {
  if (FContext) Avformat().avformat_close_input(&FContext);
}

int TAvFormatInput::OpenCompanion(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary**) {
  const auto* self = static_cast<const TAvFormatInput*>(s->opaque);
  const QString name = QString::fromUtf8(url);
  const QFileInfo file(name);
  const bool beside = file.isAbsolute() && file.absoluteDir().canonicalPath() == self->FFolder;
  if ((flags & AVIO_FLAG_WRITE) || !beside) {
    AddToLog(LK_WARNING,
             QStringLiteral("Media file \"%1\" refused: only files beside \"%2\" are read").arg(name, self->FFolder));
    return AVERROR(EPERM);
  }
  try {
    auto io = OpenForReading(name);
    if (!io) return AVERROR(ENOENT);
    *pb = io.release()->Context();
    return 0;
  } catch (const std::exception&) {
    return AVERROR(ENOMEM);
  }
}

int TAvFormatInput::CloseCompanion(AVFormatContext*, AVIOContext* pb) {
  const std::unique_ptr<TAvStreamIO> owner(TAvStreamIO::Owner(pb));
  return 0;
}
