#pragma once
// An image loader answers whether it can load a file, and loads it as a 32-bit picture.
// TQtImageLoader reads PNG, JPEG, BMP and GIF through Qt's image readers, which decide by
// the content, not by the file name.

#include <QByteArray>
#include <QImage>
#include <QString>

class TQelImageLoader {
 public:
  virtual ~TQelImageLoader() = default;
  virtual bool CanLoad(const QString& FileName) const = 0;
  // An ARGB32 picture, or false with the reason in error.
  virtual bool Load(const QString& FileName, QImage& image, QString& error) const = 0;
};

class TQtImageLoader : public TQelImageLoader {
 public:
  bool CanLoad(const QString& FileName) const override;
  bool Load(const QString& FileName, QImage& image, QString& error) const override;
};

// Decodes bytes of one format ("png", "jpeg", "bmp", "gif") into an ARGB32 picture; the
// reader's allocation limit bounds what a file can make it allocate.
bool DecodeImage(const QByteArray& bytes, const char* format, QImage& image, QString& error);
