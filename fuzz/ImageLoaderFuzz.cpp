#include "fuzz/ImageLoaderFuzz.h"

#include "picture/loaders/ImageLoader.h"
#include "picture/loaders/ThumbDBMemCache.h"

namespace {

int Decode(const std::uint8_t* data, std::size_t size, const char* format) {
  QImage image;
  QString error;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  if (DecodeImage(bytes, format, image, error)) {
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
