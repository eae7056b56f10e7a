#pragma once
// The image-loader side of the picture services: the registered loaders, the question
// whether a file is a still image, and the thumbnail settings read at start.

#include <QString>

#include <memory>
#include <vector>

#include "picture/loaders/ImageLoader.h"

class TQELthumbDBMenCache;

struct TThumbnailSettings {
  int32_t ThumbnailWidth = 512, ThumbnailHeight = 512;
  QString ThumbExt;
  QString ThumbPath;  // ends with a separator
  int32_t ThumbQuality = 92;
};

// Owned loaders, asked in order.
std::vector<std::unique_ptr<TQelImageLoader>>& ImageLoaders();
// True when the file exists (a folder does not count) and a loader accepts it.
bool CanLoadImageFile(const QString& FileName);

// Start-up: the thumbnail cache, the settings from HKCU "Software\qel", the Qt loader
// registered, and the calling thread prepared for thumbnails. Done releases them.
void InitImageLoaders();
void DoneImageLoaders();
const TThumbnailSettings& ThumbnailSettings();
// The process's cache; null outside Init/Done.
TQELthumbDBMenCache* ThumbnailCache();
