#pragma once
// An image loader answers whether it can load a file, and loads it as a 32-bit picture.
// TQtImageLoader reads PNG, JPEG, BMP and GIF through Qt's image readers, which decide by
// the content, not by the file name. A picture bigger than the loaders decode is refused
// from its header, before any pixel is allocated.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class TQelImageLoader {
 public:
  virtual ~TQelImageLoader() = default;
  virtual bool CanLoad(const QString& FileName) const = 0;
  // An ARGB32 picture, or false with the reason in error. Fit, when not empty, is the box
  // the caller scales the picture down into: the picture may then come at any size that
  // still covers it there, so that less is decoded.
  virtual bool Load(const QString& FileName, const QSize& Fit, QImage& image, QString& error) const = 0;
};

class TQtImageLoader : public TQelImageLoader {
 public:
  bool CanLoad(const QString& FileName) const override;
  bool Load(const QString& FileName, const QSize& Fit, QImage& image, QString& error) const override;
};

// Decodes bytes of one format ("png", "jpeg", "bmp", "gif") into a whole ARGB32 picture.
bool DecodeImage(const QByteArray& bytes, const char* format, QImage& image, QString& error);
