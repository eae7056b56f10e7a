// The loader registry, the thumbnail settings and cache, pictures made by ffmpeg read back
// as ffmpeg decodes them, and thumbnails against Qt's smooth scaling.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <zlib.h>

#include <cmath>
#include <thread>

#include "picture/loaders/ImageLoaders.h"
#include "picture/loaders/ThumbDBMemCache.h"
#include "platform/registry/Registry.h"
#include "platform/system/ShellFolders.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::test::RunTool;

// Accepts any path, so with it registered a false answer from CanLoadImageFile can only come from
// that function's own check of the path.
class TAcceptAll : public TQelImageLoader {
 public:
  bool CanLoad(const QString&) const override { return true; }
  bool Load(const QString&, const QSize&, QImage&, QString&) const override { return false; }
};

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// max and mean are per colour channel in 0..255 levels, psnr is in decibels. Identical pictures
// get 99, because their squared error of zero cannot be divided by.
struct TDiff {
  int max = 0;
  double mean = 0;
  double psnr = 0;
};

// Colour channels of two ARGB32 pictures of one size.
TDiff Compare(const QImage& a, const QImage& b) {
  TDiff d;
  // n counts channels, three per pixel. b is read at a's coordinates, so callers assert equal
  // sizes first, and a must hold at least one pixel for the division by n.
  long sum = 0, n = 0;
  double se = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int c : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
        d.max = std::max(d.max, std::abs(c));
        sum += std::abs(c), ++n;
        se += double(c) * c;
      }
    }
  d.mean = double(sum) / double(n);
  // With a mean squared error of one level this gives 10 * log10(65025), about 48.1 dB.
  d.psnr = se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
  return d;
}

TEST(ImageLoaders, CanLoadImageFile) {
  const auto dir = fenwix::test::MakeTempDir("loaders");
  const QString file = Q(dir / "a.bin");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  // The registry is shared by the whole process, so it is emptied before the case that needs no
  // loader.
  ImageLoaders().clear();
  EXPECT_FALSE(CanLoadImageFile(Q(dir / "missing.png")));
  EXPECT_FALSE(CanLoadImageFile(Q(dir)));
  EXPECT_FALSE(CanLoadImageFile(file));  // no loader yet
  ImageLoaders().push_back(std::make_unique<TAcceptAll>());
  EXPECT_TRUE(CanLoadImageFile(file));
  EXPECT_FALSE(CanLoadImageFile(Q(dir)));
  // The registered loader decides by the content.
  InitImageLoaders();
  // This also shows that InitImageLoaders dropped TAcceptAll: had it stayed in the list, the text
  // file would still be accepted.
  EXPECT_FALSE(CanLoadImageFile(file));
  QImage png(8, 8, QImage::Format_ARGB32);
  png.fill(Qt::red);
  // The extension says nothing about the format, so acceptance has to come from the PNG bytes.
  ASSERT_TRUE(png.save(Q(dir / "picture.dat"), "PNG"));
  EXPECT_TRUE(CanLoadImageFile(Q(dir / "picture.dat")));
  DoneImageLoaders();
  EXPECT_TRUE(ImageLoaders().empty());
}

TEST(ImageLoaders, SettingsDefaultsAndRegistry) {
  // The defaults are checked before any value is written to the registry; the second
  // InitImageLoaders below is what picks the written values up.
  InitImageLoaders();
  EXPECT_EQ(ThumbnailSettings().ThumbExt, ".JPG");
  EXPECT_EQ(ThumbnailSettings().ThumbPath, fenwix::platform::UserAppDataFolder() + "/QEL/ThumbsCache/");
  EXPECT_EQ(ThumbnailSettings().ThumbQuality, 92);
  EXPECT_EQ(ThumbnailSettings().ThumbnailWidth, 512);
  DoneImageLoaders();
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel", true));  // another case than the reader's
  reg.WriteString("ThumbPath", "/tmp/thumbs");
  reg.WriteString("ThumbExt", ".PNG");
  reg.WriteString("ThumbQuality", "high");  // another type: the default
  InitImageLoaders();
  // The value was written without a closing slash and is expected with one, so a file name can be
  // appended directly.
  EXPECT_EQ(ThumbnailSettings().ThumbPath, "/tmp/thumbs/");
  EXPECT_EQ(ThumbnailSettings().ThumbExt, ".PNG");
  EXPECT_EQ(ThumbnailSettings().ThumbQuality, 92);
  DoneImageLoaders();
}

TEST(ImageLoaders, ThumbnailCache) {
  const auto dir = fenwix::test::MakeTempDir("thumbs");
  QImage pic(300, 200, QImage::Format_ARGB32);
  pic.fill(Qt::blue);
  ASSERT_TRUE(pic.save(Q(dir / "p.png")));
  InitImageLoaders();
  TQELthumbDBMenCache& cache = *ThumbnailCache();
  EXPECT_EQ(cache.MaxThumbs(), 512);
  QImage bmp;
  EXPECT_FALSE(cache.read(bmp, Q(dir / "p.png")));
  // pushr reports success while bmp stays null: it takes the request without handing back a
  // picture, unlike push below, which fills bmp before returning.
  EXPECT_TRUE(cache.pushr(bmp, Q(dir / "p.png")));
  EXPECT_TRUE(bmp.isNull());
  // Starts as true so that the false expected below must have been stored by the thread. The join
  // comes before the read, so the two threads never touch it at once.
  bool other = true;
  std::thread([&] {
    QImage b;
    other = cache.LoadThumbDBFile(b, Q(dir / "p.png"));
  }).join();
  EXPECT_FALSE(other);  // that thread did not call InitThumbnailThread
  ASSERT_TRUE(cache.push(bmp, Q(dir / "p.png")));
  // 300x200 is fitted into a 96 pixel square: the factor is 96 / 300 = 0.32, and 200 * 0.32 = 64.
  EXPECT_EQ(bmp.size(), QSize(96, 64));
  EXPECT_EQ(bmp.pixel(50, 30), QColor(Qt::blue).rgb());
  // The odd 3x3 size marks the caller's picture, to show that a failed push leaves it as it was.
  QImage untouched(3, 3, QImage::Format_ARGB32);
  EXPECT_FALSE(cache.push(untouched, Q(dir / "missing.png")));
  EXPECT_EQ(untouched.size(), QSize(3, 3));
  DoneImageLoaders();
}

// The pictures are made once for the suite, by one ffmpeg run that encodes a test pattern into
// four formats and a second that decodes those files to raw pixels. Tests share the directory and
// must not overwrite the a.* files.
class FfmpegPictures : public ::testing::Test {
 protected:
  static constexpr int kW = 320, kH = 240;
  static void SetUpTestSuite() {
    dir_ = fenwix::test::MakeTempDir("ffpics");
    // ffmpeg applies output options to the next output file only, hence the repeated frame count
    // and -y. The JPEG keeps full colour resolution (4:4:4), so different ways of enlarging the
    // chroma planes cannot blur the comparison.
    const auto made = RunTool({"ffmpeg",
                               "-v",
                               "error",
                               "-f",
                               "lavfi",
                               "-i",
                               "testsrc2=size=" + std::to_string(kW) + "x" + std::to_string(kH),
                               "-frames:v",
                               "1",
                               "-y",
                               (dir_ / "a.png").string(),
                               "-frames:v",
                               "1",
                               "-pix_fmt",
                               "yuvj444p",
                               "-q:v",
                               "2",
                               "-y",
                               (dir_ / "a.jpg").string(),
                               "-frames:v",
                               "1",
                               "-y",
                               (dir_ / "a.bmp").string(),
                               "-frames:v",
                               "1",
                               "-y",
                               (dir_ / "a.gif").string()});
    ASSERT_EQ(made.code, 0) << made.err;
    std::vector<std::string> decode{"ffmpeg", "-v", "error"};
    for (const char* ext : {"png", "jpg", "bmp", "gif"})
      decode.insert(decode.end(), {"-i", (dir_ / (std::string("a.") + ext)).string()});
    // The number given to -map is the position of the input on the command line, so this list must
    // keep the order of the loop above; otherwise a raw file would hold another format's pixels.
    for (int i = 0; i < 4; ++i) {
      const char* ext[] = {"png", "jpg", "bmp", "gif"};
      decode.insert(decode.end(), {"-map", std::to_string(i), "-f", "rawvideo", "-pix_fmt", "bgra", "-y",
                                   (dir_ / (std::string("a.") + ext[i] + ".raw")).string()});
    }
    const auto raw = RunTool(decode);
    ASSERT_EQ(raw.code, 0) << raw.err;
  }
  // What ffmpeg decodes, as an ARGB32 picture.
  static QImage Ffmpeg(const char* ext) {
    QFile f(Q(dir_ / (std::string("a.") + ext + ".raw")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    QImage img(kW, kH, QImage::Format_ARGB32);
    // A short or long file gives a null picture, which callers check for. The expected size is 320
    // * 240 * 4 = 307200 bytes.
    if (bytes.size() != qsizetype{kW} * kH * 4) return {};
    // The bgra byte order equals the memory layout of Format_ARGB32 on a little-endian machine, so
    // rows are copied without conversion.
    for (int y = 0; y < kH; ++y)
      std::memcpy(img.scanLine(y), bytes.constData() + ptrdiff_t{y} * kW * 4, size_t(kW) * 4);
    return img;
  }
  static inline std::filesystem::path dir_;
};

TEST_F(FfmpegPictures, LoadersReadWhatFfmpegDecodes) {
  TQtImageLoader loader;
  struct TCase {
    const char* ext;
    int maxDiff;
    // PNG, BMP and GIF decode to exact values, and the GIF's palette loss happened when the file
    // was made, so no difference is allowed. JPEG decoders may round the inverse transform and
    // colour conversion differently, so it gets a small margin.
    double meanDiff;
  } cases[] = {{"png", 0, 0}, {"bmp", 0, 0}, {"gif", 0, 0}, {"jpg", 4, 0.1}};
  for (auto c : cases) {
    const QString file = Q(dir_ / (std::string("a.") + c.ext));
    ASSERT_TRUE(loader.CanLoad(file)) << c.ext;
    QImage ours;
    QString error;
    // The empty QSize asks for the whole picture; a real size would let a JPEG be decoded at a
    // reduced scale and the sizes would no longer match.
    ASSERT_TRUE(loader.Load(file, QSize(), ours, error)) << c.ext << ": " << error.toStdString();
    const QImage theirs = Ffmpeg(c.ext);
    ASSERT_FALSE(theirs.isNull());
    ASSERT_EQ(ours.size(), theirs.size());
    const TDiff d = Compare(ours, theirs);
    std::printf("%s: max %d, mean %.3f, %.1f dB\n", c.ext, d.max, d.mean, d.psnr);
    EXPECT_LE(d.max, c.maxDiff) << c.ext;
    EXPECT_LE(d.mean, c.meanDiff) << c.ext;
  }
}

TEST_F(FfmpegPictures, ThumbnailsMatchQtSmoothScaling) {
  TQtImageLoader loader;
  for (const char* ext : {"png", "jpg"}) {
    QImage pic;
    QString error;
    ASSERT_TRUE(loader.Load(Q(dir_ / (std::string("a.") + ext)), QSize(), pic, error));
    // 320x240 becomes 96x72 in both pictures, since both keep the aspect ratio.
    const QImage ours = MakeThumbnail(pic, 96);
    const QImage qt =
        pic.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(ours.size(), qt.size());
    const TDiff d = Compare(ours, qt);
    std::printf("thumbnail %s: max %d, mean %.3f, %.1f dB\n", ext, d.max, d.mean, d.psnr);
    // Against Qt's area averaging: differences only at the test pattern's hard edges.
    EXPECT_LE(d.mean, 1.5) << ext;
    // 35 dB corresponds to a mean squared error of about 20.6, or roughly 4.5 levels per channel.
    EXPECT_GE(d.psnr, 35) << ext;
  }
}

// A file cut short is refused, whatever its format; bytes after a whole JPEG are not a cut.
TEST_F(FfmpegPictures, CutFilesAreRefused) {
  TQtImageLoader loader;
  for (const char* ext : {"jpg", "png", "gif"}) {
    QFile f(Q(dir_ / (std::string("a.") + ext)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    const QString cut = Q(dir_ / (std::string("cut.") + ext));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first twelfth still carries the format's signature, so the file looks like a picture of
    // its kind and the loss has to be noticed further on.
    out.write(whole.left(whole.size() / 12));
    // Closing flushes the bytes to disk before the loader opens the file by name.
    out.close();
    QImage img;
    QString error;
    EXPECT_FALSE(loader.Load(cut, QSize(), img, error)) << ext;
    EXPECT_FALSE(error.isEmpty()) << ext;
  }
  QFile f(Q(dir_ / "a.jpg"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QImage img;
  QString error;
  EXPECT_TRUE(DecodeImage(f.readAll() + QByteArray("trailing bytes"), "jpeg", img, error)) << error.toStdString();
}

TEST(ImageLoaders, BrokenFilesGiveAnError) {
  QImage img;
  QString error;
  // The 16 bytes are the signature (8), a chunk length (4) and the chunk type (4), so the data
  // ends just where the header's fields would begin. The explicit length is needed because of the
  // zero bytes inside.
  EXPECT_FALSE(DecodeImage(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "png", img, error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(DecodeImage(QByteArray(), "gif", img, error));
  EXPECT_TRUE(img.isNull());
  EXPECT_TRUE(MakeThumbnail(QImage(), 96).isNull());
}

// --- pictures bigger than any use of them ---------------------------------------------

void Put16(QByteArray& b, int v, bool bigEndian) {
  // Only the low 16 bits of v are kept, so the largest picture side these helpers can write is
  // 65535.
  b += char(bigEndian ? v >> 8 : v & 0xFF);
  b += char(bigEndian ? v & 0xFF : v >> 8);
}

void Put32(QByteArray& b, uint32_t v, bool bigEndian) {
  // The halves follow the same order as the bytes inside them: 54 becomes 36 00 00 00 in
  // little-endian form and 00 00 00 36 in big-endian form.
  Put16(b, int(bigEndian ? v >> 16 : v & 0xFFFF), bigEndian);
  Put16(b, int(bigEndian ? v & 0xFFFF : v >> 16), bigEndian);
}

QByteArray JpegSegment(uint8_t marker, const QByteArray& body) {
  QByteArray b("\xFF", 1);
  b += char(marker);
  // A JPEG segment length counts its own two bytes but not the marker: the 9-byte frame body below
  // is stored with length 11.
  Put16(b, int(body.size()) + 2, true);
  return b + body;
}

// A whole grey JPEG that announces the size and holds four bytes of scan data: its
// Huffman tables make every zero bit a code, so the decoder fills the rest with blocks.
QByteArray AnnouncingJpeg(int width, int height) {
  QByteArray frame("\x08", 1);
  // JPEG stores the height before the width.
  Put16(frame, height, true);
  Put16(frame, width, true);
  frame += QByteArray("\x01\x01\x11\x00", 4);
  // Sixteen counts by code length, then the symbols: a single one-bit code for symbol 0. As a DC
  // code it means no change, as an AC code it ends the block, so a block takes two zero bits.
  const QByteArray oneCode = QByteArray("\x01", 1) + QByteArray(15, '\0') + QByteArray(1, '\0');
  return QByteArray("\xFF\xD8", 2) + JpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1')) +
         JpegSegment(0xC0, frame) + JpegSegment(0xC4, QByteArray(1, '\0') + oneCode) +
         JpegSegment(0xC4, QByteArray("\x10", 1) + oneCode) +
         JpegSegment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6)) + QByteArray(4, '\0') + QByteArray("\xFF\xD9", 2);
}

QByteArray PngChunk(const QByteArray& type, const QByteArray& data) {
  // The checksum covers type and data but not the length, while the length counts the data alone.
  const QByteArray checked = type + data;
  QByteArray b;
  Put32(b, uint32_t(data.size()), true);
  b += checked;
  Put32(b, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(checked.constData()), uInt(checked.size()))), true);
  return b;
}

// A PNG whose header announces the size, with an empty image.
QByteArray AnnouncingPng(int width, int height) {
  QByteArray header;
  Put32(header, uint32_t(width), true);
  Put32(header, uint32_t(height), true);
  header += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  // The checksums are valid, so a refusal cannot be put down to a damaged header.
  return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", {}) + PngChunk("IEND", {});
}

// A 24-bit BMP header announcing the size, with no pixels.
QByteArray AnnouncingBmp(int width, int height) {
  QByteArray b("BM");
  Put32(b, 54, false);
  Put32(b, 0, false);
  Put32(b, 54, false);
  Put32(b, 40, false);
  Put32(b, uint32_t(width), false);
  Put32(b, uint32_t(height), false);
  Put16(b, 1, false);
  Put16(b, 24, false);
  // The 24 zero bytes are the remaining fields of the 40-byte info header; with the 30 bytes
  // written so far they reach the 54 given as file size and pixel offset.
  return b + QByteArray(24, '\0');
}

// A GIF whose screen and one image announce the size, with an empty image.
QByteArray AnnouncingGif(int width, int height) {
  QByteArray b("GIF89a");
  Put16(b, width, false);
  Put16(b, height, false);
  b += QByteArray("\x80\x00\x00", 3) + QByteArray(6, '\0');  // two colours
  b += ',';
  // One 32-bit zero stands for the image's left and top, 16 bits each.
  Put32(b, 0, false);
  Put16(b, width, false);
  Put16(b, height, false);
  return b + QByteArray("\x00\x02\x00;", 4);
}

TEST(ImageLoaders, PicturesBeyondAnyUseAreRefusedFromTheirHeader) {
  // The sizes are about 48.9, 400, 67.1 and 4295 megapixels. The last one exceeds a signed 32-bit
  // integer, so it also covers overflow in the pixel count.
  struct TCase {
    const char* format;
    QByteArray bytes;
  } cases[] = {{"jpeg", AnnouncingJpeg(11867, 4120)},
               {"png", AnnouncingPng(20000, 20000)},
               {"bmp", AnnouncingBmp(8192, 8192)},
               {"gif", AnnouncingGif(65535, 65535)}};
  ASSERT_EQ(cases[0].bytes.size(), 144);
  for (const TCase& c : cases) {
    QImage img;
    QString error;
    EXPECT_FALSE(DecodeImage(c.bytes, c.format, img, error)) << c.format;
    EXPECT_TRUE(img.isNull()) << c.format;
    // The PNG, BMP and GIF would fail anyway for want of pixels; the message shows that the size
    // was the reason.
    EXPECT_TRUE(error.contains("megapixels")) << c.format << ": " << error.toStdString();
  }
  // Up to the bound, a picture is decoded whole.
  QImage img;
  QString error;
  // 4096 * 4096 is 16.8 megapixels and passes, while the 4800x3600 photo in the next test, at
  // 17.3, does not.
  ASSERT_TRUE(DecodeImage(AnnouncingJpeg(4096, 4096), "jpeg", img, error)) << error.toStdString();
  EXPECT_EQ(img.size(), QSize(4096, 4096));
}

// A picture only scaled down is decoded at the JPEG decoder's reduced scale: a photo beyond
// the bound still gives its thumbnail, and a header announcing a huge picture costs little.
TEST(ImageLoaders, JpegScaledDownIsDecodedAtAReducedScale) {
  const auto dir = fenwix::test::MakeTempDir("reduced");
  const QString announcing = Q(dir / "announcing.jpg");
  fenwix::test::WriteFile(dir / "announcing.jpg", AnnouncingJpeg(11867, 4120).toStdString());
  const QString photo = Q(dir / "photo.jpg");
  const auto made = RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=0x3366CC:s=4800x3600", "-frames:v",
                             "1", "-pix_fmt", "yuvj420p", "-y", photo.toStdString()});
  ASSERT_EQ(made.code, 0) << made.err;

  TQtImageLoader loader;
  QImage img;
  QString error;
  EXPECT_FALSE(loader.Load(photo, QSize(), img, error));  // 17.3 MP whole: beyond the bound
  struct TCase {
    QString file;
    // The 96 box gives an eighth in each direction: 11867 / 8 = 1483.4, taken as 1483, and 4800 /
    // 8 = 600. In 1920x1080 the photo fits as 1440x1080; a quarter, 1200x900, would be too small,
    // so a half is decoded.
    QSize fit, decoded;
  } cases[] = {{announcing, {96, 96}, {1483, 515}}, {photo, {96, 96}, {600, 450}}, {photo, {1920, 1080}, {2400, 1800}}};
  for (const TCase& c : cases) {
    ASSERT_TRUE(loader.Load(c.file, c.fit, img, error)) << error.toStdString();
    EXPECT_EQ(img.size(), c.decoded) << c.file.toStdString();
  }
  // img still holds the last case, the flat blue photo, so the order of the cases matters here.
  // The margin of 3 allows for rounding in JPEG's colour conversion.
  const QRgb centre = img.pixel(img.width() / 2, img.height() / 2);
  EXPECT_NEAR(qRed(centre), 0x33, 3);
  EXPECT_NEAR(qGreen(centre), 0x66, 3);
  EXPECT_NEAR(qBlue(centre), 0xCC, 3);

  InitImageLoaders();
  for (const QString& file : {announcing, photo}) {
    QImage thumb;
    // The same files through the cache: both are wider than tall, so the width is the side that
    // reaches 96.
    EXPECT_TRUE(ThumbnailCache()->push(thumb, file)) << file.toStdString();
    EXPECT_EQ(thumb.width(), 96) << file.toStdString();
  }
  DoneImageLoaders();
}

}  // namespace
