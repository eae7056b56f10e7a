#include "picture/loaders/ThumbDBMemCache.h"

#include <algorithm>

#include "picture/loaders/ImageLoaders.h"
#include "picture/scale/QelKernels.h"
#include "picture/scale/ResamplerContext.h"

namespace {

thread_local bool tThumbnailThread = false;
constexpr int kThumbnailSize = 96;

// A view of a 32-bit QImage as a picture (QImage's ARGB32 is B, G, R, A in memory).
TQelPictureBase View(const QImage& image) {
  TQelPictureBase p{};
  p.data[0] = const_cast<uint8_t*>(image.constBits());
  p.linesize[0] = int32_t(image.bytesPerLine());
  p.width = image.width(), p.height = image.height();
  p.pixel_format = PFMT_BGRA32;
  p.main_alpha = 255;
  p.blend_mode = BM_ALPHAIGNORE;
  return p;
}

}  // namespace

bool InitThumbnailThread() { return tThumbnailThread = true; }
void DoneThumbnailThread() { tThumbnailThread = false; }

QImage MakeThumbnail(const QImage& image, int size) {
  if (image.isNull() || size <= 0) return {};
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  const QSize fit = src.size().scaled(size, size, Qt::KeepAspectRatio).expandedTo({1, 1});
  QImage out(fit, QImage::Format_ARGB32);
  if (out.isNull() || src.isNull()) return {};
  // The cosine kernel comes closest to Qt's area averaging when shrinking (measured against
  // QImage::scaled); enlarging is linear, as Qt's is.
  const bool shrink = fit.width() < src.width() || fit.height() < src.height();
  TQelCosineKernel cosine;
  TQelLinearKernel linear;
  TResampler_Context ctx(PictureRect(View(src)), PictureRect(View(out)),
                         shrink ? static_cast<const TQelKernelBase*>(&cosine) : &linear);
  ctx.Scale(View(src), View(out));
  return ctx.Initialized() ? out : QImage();
}

TQELthumbDBMenCache::~TQELthumbDBMenCache() { clear(); }

void TQELthumbDBMenCache::clear() { thumbs.clear(); }

bool TQELthumbDBMenCache::LoadThumbDBFile(QImage& bitmap, const QString& FileName) {
  if (!tThumbnailThread || !CanLoadImageFile(FileName)) return false;
  for (const auto& loader : ImageLoaders()) {
    QImage image;
    QString error;
    if (!loader->CanLoad(FileName) || !loader->Load(FileName, QSize(kThumbnailSize, kThumbnailSize), image, error))
      continue;
    QImage thumb = MakeThumbnail(image, kThumbnailSize);
    if (thumb.isNull()) return false;
    bitmap = std::move(thumb);
    return true;
  }
  return false;
}

bool TQELthumbDBMenCache::push(QImage& bitmap, const QString& FileName) {
  std::lock_guard lock(FCrit);
  return LoadThumbDBFile(bitmap, FileName);
}
