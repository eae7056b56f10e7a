#include "picture/loaders/ImageLoaders.h"

#include <QFileInfo>

#include "picture/loaders/RegistryReads.h"
#include "picture/loaders/ThumbDBMemCache.h"
#include "platform/system/ShellFolders.h"

namespace {

// The key of these settings is spelled in lower case; the registry ignores case.
const QString kKey = QStringLiteral("Software\\qel");

struct TLoaderSide {
  std::vector<std::unique_ptr<TQelImageLoader>> loaders;
  std::unique_ptr<TQELthumbDBMenCache> cache;
  TThumbnailSettings settings;
};

TLoaderSide& Side() {
  static TLoaderSide side;
  return side;
}

}  // namespace

std::vector<std::unique_ptr<TQelImageLoader>>& ImageLoaders() { return Side().loaders; }

bool CanLoadImageFile(const QString& FileName) {
  const QFileInfo info(FileName);
  if (!info.exists() || info.isDir()) return false;
  for (const auto& loader : Side().loaders)
    if (loader->CanLoad(FileName)) return true;
  return false;
}

void InitImageLoaders() {
  TLoaderSide& s = Side();
  s.cache = std::make_unique<TQELthumbDBMenCache>();
  s.settings = TThumbnailSettings{};
  s.settings.ThumbExt = ReadRegString(fenwix::platform::HKEY_CURRENT_USER, kKey, "ThumbExt", ".JPG");
  const QString folder = fenwix::platform::UserAppDataFolder() + "/QEL/ThumbsCache/";
  QString path = ReadRegString(fenwix::platform::HKEY_CURRENT_USER, kKey, "ThumbPath", folder);
  if (!path.endsWith('/')) path += '/';
  s.settings.ThumbPath = path;
  s.settings.ThumbQuality = ReadRegInteger(fenwix::platform::HKEY_CURRENT_USER, kKey, "ThumbQuality", 92);
  s.loaders.clear();
  // The menu graphics ask whether a file is a still image: without a loader every one would
  // count as a video.
  s.loaders.push_back(std::make_unique<TQtImageLoader>());
  InitThumbnailThread();
}

void DoneImageLoaders() {
  TLoaderSide& s = Side();
  DoneThumbnailThread();
  s.loaders.clear();
  s.cache.reset();
  s.settings = TThumbnailSettings{};
}

const TThumbnailSettings& ThumbnailSettings() { return Side().settings; }
TQELthumbDBMenCache* ThumbnailCache() { return Side().cache.get(); }
