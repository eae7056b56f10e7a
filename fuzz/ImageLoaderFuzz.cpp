#include "fuzz/ImageLoaderFuzz.h"

#include "picture/loaders/ImageLoader.h"
#include "picture/loaders/ThumbDBMemCache.h"

namespace {

int Decode(const std::uint8_t* data, std::size_t size, const char* format) {
  QImage image;
  QString error;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // Thumbnails of the largest pictures a file may announce only repeat the same scaling
  // at great cost; the decoding of those still runs.
  if (DecodeImage(bytes, format, image, error) && qint64(image.width()) * image.height() <= (1 << 22)) {
    const QImage thumb = MakeThumbnail(image, 96);
    if (thumb.isNull() || thumb.width() > 96 || thumb.height() > 96) __builtin_trap();
  }
  return 0;
}

}  // namespace

int FuzzPngLoader(const std::uint8_t* data, std::size_t size) { return Decode(data, size, "png"); }
int FuzzJpegLoader(const std::uint8_t* data, std::size_t size) { return Decode(data, size, "jpeg"); }
int FuzzBmpLoader(const std::uint8_t* data, std::size_t size) { return Decode(data, size, "bmp"); }
int FuzzGifLoader(const std::uint8_t* data, std::size_t size) { return Decode(data, size, "gif"); }
