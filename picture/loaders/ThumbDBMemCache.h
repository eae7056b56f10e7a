#pragma once
// The thumbnail cache object. Without a shell thumbnail service on this platform, a file's
// thumbnail is made from the file itself: loaded by a registered loader and scaled to fit
// 96 x 96 by the own resampler. The cache stores nothing (read never finds, pushr accepts).

#include <QImage>
#include <QString>

#include <mutex>
#include <utility>
#include <vector>

class TQELthumbDBMenCache {
 public:
  TQELthumbDBMenCache() = default;
  virtual ~TQELthumbDBMenCache();

  // False on a thread without InitThumbnailThread, or when no loader gives a picture;
  // bitmap is then unchanged.
  bool LoadThumbDBFile(QImage& bitmap, const QString& FileName);
  bool push(QImage& bitmap, const QString& FileName);
  bool read(QImage& bitmap, const QString& FileName) { return (void)bitmap, (void)FileName, false; }
  bool pushr(QImage& bitmap, const QString& FileName) { return (void)bitmap, (void)FileName, true; }
  void clear();

  int32_t MaxThumbs() const { return FMaxThumbs; }
  void SetMaxThumbs(int32_t value) { FMaxThumbs = value; }

 private:
  std::mutex FCrit;
  std::vector<std::pair<QString, QImage>> thumbs;
  int32_t FMaxThumbs = 512;
};

// Per-thread preparation for LoadThumbDBFile.
bool InitThumbnailThread();
void DoneThumbnailThread();

// The picture scaled to fit size x size, keeping its aspect (never enlarged past it); a
// null image for a null one.
QImage MakeThumbnail(const QImage& image, int size);
