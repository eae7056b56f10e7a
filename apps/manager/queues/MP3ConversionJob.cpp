#include "apps/manager/queues/MP3ConversionJob.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/GenericThread.h"
#include "audiosource/source/AudioSourceItem.h"
#include "foundation/log/Log.h"

namespace {

QString EncodingProfile(int bitrateKps) {
  return QStringLiteral("ar=48000,sample_fmt=s16,ac=2,codec=CODEC_ID_MP3,ab=%1").arg(bitrateKps * 1000);
}

// Progress reports come per frame; the main thread gets one call at a time for them.
void HandProgressOver(TManagerFileEntry& Entry, TGenericThreadQueuer& Queue,
                      const std::shared_ptr<std::atomic<bool>>& pending) {
  if (pending->exchange(true)) return;
  Queue.PostToMainThread([&Entry, pending] {
    pending->store(false);
    Entry.Project()->DoProgress(&Entry, Sc_MP3EntryConversionProgress);
  });
}

bool MoveIntoPlace(const QString& from, const QString& to) {
  std::error_code ec;
  std::filesystem::rename(from.toStdString(), to.toStdString(), ec);
  return !ec;
}

}  // namespace

void MP3ConversionJob(TGenericThread& Thread) {
  ConvertEntryToMP3(*static_cast<TManagerFileEntry*>(Thread.Parent()), Thread.Queuer());
}

void ConvertEntryToMP3(TManagerFileEntry& Entry, TGenericThreadQueuer& Queue) {
  QString error;
  const QString output = Entry.MP3OutputPath(&error);
  if (output.isEmpty()) {
    AddToLog(LK_ERROR, error);
    Entry.SetMP3ConversionStatus(Cs_FailedToConvert);
    return;
  }
  if (QFileInfo::exists(output)) {
    Entry.SetMP3ConversionStatus(Cs_AlreadyConverted);
    return;
  }
  TAudioSourceItem item;
  if (!item.Load(Entry.OriginalPath(), false)) {
    Entry.SetMP3ConversionStatus(Cs_FailedToOpen);
    return;
  }
  const QString folder = QFileInfo(output).path();
  QTemporaryFile partial(folder + QStringLiteral("/.fxconv-XXXXXX.mp3"));
  if (!QDir().mkpath(folder) || !partial.open()) {
    AddToLogFmt(LK_ERROR, QStringLiteral("Cannot write into %s"), {folder});
    Entry.SetMP3ConversionStatus(Cs_FailedToConvert);
    return;
  }
  partial.close();
  Entry.SetMP3ConversionStatus(Cs_Converting);
  bool cancelled = false;
  const auto pending = std::make_shared<std::atomic<bool>>(false);
  item.OnMP3ConversionProgress = [&](TAudioSourceItem&, long double progress, bool& Cancelled, void*) {
    Entry.SetConversionProgress(static_cast<double>(progress));
    if (Queue.CancelRequested()) {
      Cancelled = true;
      cancelled = true;
    }
    HandProgressOver(Entry, Queue, pending);
  };
  // The item reports progress only for a node; without a view the entry stands in.
  void* node = Entry.Node ? Entry.Node : static_cast<void*>(&Entry);
  const bool encoded = item.Encode(partial.fileName(), EncodingProfile(Entry.Project()->MP3TargetBitrateKps()),
                                   Entry.AudioStreamIndex(), node);
  if (encoded && !cancelled && MoveIntoPlace(partial.fileName(), output)) {
    Entry.SetMP3ConversionStatus(Cs_Converted);
  } else {
    Entry.SetMP3ConversionStatus(cancelled ? Cs_Canceled : Cs_FailedToConvert);
  }
}
