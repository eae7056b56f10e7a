#include "picture/loaders/ImageLoader.h"

#include <QBuffer>
#include <QImageReader>

#include "picture/loaders/JpegCompleteness.h"

namespace {

// The formats a loader of this suite takes; Qt may know more.
bool Supported(const QByteArray& format) {
  return format == "png" || format == "jpeg" || format == "jpg" || format == "bmp" || format == "gif";
}

// The largest picture a road shows whole is a Blu-ray menu page (1920 x 1080), and a
// thumbnail is at most 512 x 512. Pictures scaled down into those come bigger (scans,
// screenshots), hence about twice the sides of a page; a camera JPEG beyond it is decoded
// at a reduced scale where it is only scaled down. 16 MP are 64 MB as ARGB32.
constexpr qint64 kLargestPicturePixels = qint64(4096) * 4096;

bool IsJpeg(const QByteArray& format) { return format == "jpeg" || format == "jpg"; }

// The size the JPEG decoder gives at the smallest of its scales (1/2, 1/4, 1/8) that still
// covers the box: requested as the whole part of size / scale, which Qt decodes at that
// scale without the whole picture ever in memory.
QSize ReducedJpegSize(const QSize& size, const QSize& fit) {
  if (fit.isEmpty() || (size.width() <= fit.width() && size.height() <= fit.height())) return size;
  const QSize box = size.scaled(fit, Qt::KeepAspectRatio).expandedTo({1, 1});
  for (int scale = 8; scale > 1; scale /= 2) {
    const QSize reduced(size.width() / scale, size.height() / scale);
    if (reduced.width() >= box.width() && reduced.height() >= box.height()) return reduced;
  }
  return size;
}

bool Read(QImageReader& reader, const QSize& fit, QImage& image, QString& error) {
  if (!Supported(reader.format())) {
    error = QStringLiteral("not a PNG, JPEG, BMP or GIF picture");
    return false;
  }
  // The JPEG decoder makes up what a cut file lacks: such a file is refused, as a cut
  // PNG or GIF is.
  if (IsJpeg(reader.format())) {
    QIODevice* device = reader.device();
    const qint64 at = device ? device->pos() : 0;
    const bool whole = device && device->seek(0) && JpegDataComplete(device->readAll());
    if (!device || !device->seek(at) || !whole) {
      error = QStringLiteral("incomplete JPEG picture: the data ends before the picture does");
      return false;
    }
  }
  // The header alone tells the size; nothing is decoded yet.
  const QSize size = reader.size();
  if (size.isEmpty()) {
    error = QStringLiteral("the picture's header cannot be read");
    return false;
  }
  const QSize decoded = IsJpeg(reader.format()) ? ReducedJpegSize(size, fit) : size;
  if (qint64(decoded.width()) * decoded.height() > kLargestPicturePixels) {
    error = QStringLiteral("the picture is %1 x %2 pixels, more than the %3 megapixels a picture may have")
                .arg(size.width())
                .arg(size.height())
                .arg(kLargestPicturePixels >> 20);
    return false;
  }
  if (decoded != size) reader.setScaledSize(decoded);
  QImage read;
  if (!reader.read(&read)) {
    error = reader.errorString();
    return false;
  }
  image = read.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) {
    error = QStringLiteral("out of memory");
    return false;
  }
  return true;
}

}  // namespace

bool TQtImageLoader::CanLoad(const QString& FileName) const {
  QImageReader reader(FileName);
  reader.setDecideFormatFromContent(true);
  return reader.canRead() && Supported(reader.format());
}

bool TQtImageLoader::Load(const QString& FileName, const QSize& Fit, QImage& image, QString& error) const {
  QImageReader reader(FileName);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) {
    error = reader.errorString();
    return false;
  }
  return Read(reader, Fit, image, error);
}

bool DecodeImage(const QByteArray& bytes, const char* format, QImage& image, QString& error) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  return Read(reader, QSize(), image, error);
}
