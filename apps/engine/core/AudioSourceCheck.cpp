// The sources of an audio CD or an MP3 disc checked before anything is written: a file
// the project could not open is named with its reason, and the disc goes on without it
// only when the user says so; an MP3 disc takes MP3 files only.

#include <QStringList>
#include <exception>

#include "apps/engine/core/EngineRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "audiosource/source/AudioSourceItem.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "media/ff/AvLibraries.h"
#include "mediaio/input/AvInputStream.h"

namespace {

// Why the file does not load, in the media layer's words.
QString LoadFailure(TAudioSourceItem& item, const QString& path) {
  try {
    if (!item.Load(path, false)) return item.LoadError();
    if (!item.ContainsAudio()) return QStringLiteral("it holds no audio stream");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// The codec of the stream a loaded item reads.
AVCodecID CodecOfItem(TAudioSourceItem& item) {
  TAudioSource& source = item.AvAudio();
  const int index = item.StreamIndex();
  if (index < 0 || index >= source.StreamCount()) return AV_CODEC_ID_NONE;
  const TAV_Input_Stream* stream = source.Streams(index).FileStream();
  return stream && stream->st && stream->st->codecpar ? stream->st->codecpar->codec_id : AV_CODEC_ID_NONE;
}

}  // namespace

bool TEngineRun::CheckAudioSources() {
  TFenwixProject& p = *FProject;
  const uint8_t kind = p.ProjectMode();
  if (kind != PROJECT_KIND_AUDIOCD && kind != PROJECT_KIND_AUDIOMP3) return true;
  if (!MediaReady()) {
    RefuseRun(QStringLiteral("The media libraries are missing: the audio files cannot be read"));
    return false;
  }
  TAudioSourceItem item;
  if (!p.UnreadableAudio.isEmpty()) {
    QStringList lines;
    for (const QString& path : p.UnreadableAudio) {
      QString why = LoadFailure(item, path);
      if (why.isEmpty()) why = QStringLiteral("it could not be opened when it was added");
      AddToLogFmt(LK_ERROR, QStringLiteral("Audio file \"%s\" cannot be read: %s"), {path, why});
      lines << QStringLiteral("%1 (%2)").arg(path, why);
    }
    const QString text = LocaliseText(QStringLiteral("These audio files cannot be read:")) + QStringLiteral("\r\n") +
                         lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
                         LocaliseText(QStringLiteral("Write the disc without them?"));
    if (FWindow.Ask(TQuestion::UnreadableAudio, text, false) != TAnswer::Yes) {
      RefuseRun(QStringLiteral("Audio files cannot be read: the disc is not written"));
      return false;
    }
    for (const QString& path : p.UnreadableAudio)
      AddToLogFmt(LK_WARNING, QStringLiteral("Audio file \"%s\" is left out of the disc, as asked"), {path});
  }
  if (kind != PROJECT_KIND_AUDIOMP3) return true;
  // The Manager converts every file of an MP3 disc before it hands the list over.
  QList<TManagerFileEntry*> files;
  p.RootDir().GetAllFiles(files, true);
  bool allMp3 = true;
  for (TManagerFileEntry* f : files) {
    const QString path = f->OriginalPath();
    item.SetStreamIndex(f->AudioStreamIndex());
    QString why = LoadFailure(item, path);
    if (why.isEmpty() && CodecOfItem(item) != AV_CODEC_ID_MP3) why = QStringLiteral("it is not MPEG-1 Layer 3 audio");
    if (why.isEmpty()) continue;
    AddToLogFmt(LK_ERROR, QStringLiteral("File \"%s\" cannot go on an MP3 disc: %s"), {path, why});
    allMp3 = false;
  }
  if (!allMp3) RefuseRun(QStringLiteral("The MP3 disc holds files that are not MP3 files: it is not written"));
  return allMp3;
}
