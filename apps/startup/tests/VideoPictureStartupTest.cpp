// A program's start-up fills the registries the video and picture code asks: the
// subtitle readers and the drawing of their text frames, the colour converters, the picture loaders and the private
// fonts; its end empties what it filled.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "apps/startup/VideoPictureStartup.h"
#include "subtitles/subtitle/PrivateFontCollection.h"
#include "subtitles/subtitlefile/SubtitleCollection.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "picture/convert/ColorConverters.h"
#include "picture/loaders/ImageLoaders.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(VideoPictureStartup, FillsEachRegistry) {
  const auto dir = fenwix::test::MakeTempDir("startup");
  const QString srt = QString::fromStdString((dir / "a.srt").string());
  const QString png = QString::fromStdString((dir / "a.png").string());
  {
    QFile f(srt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n");
  }
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(png));
  ASSERT_FALSE(TSubtitleCollection::known_format(srt)) << "nothing is registered before the start-up";
  ASSERT_FALSE(CanLoadImageFile(png));
  ASSERT_EQ(SubtitleTextRenderer(), nullptr);
  {
    const TVideoPictureStartup startup;
    EXPECT_TRUE(TSubtitleCollection::known_format(srt));
    EXPECT_NE(SubtitleTextRenderer(), nullptr) << "text subtitles would give no pictures";
    EXPECT_TRUE(CanLoadImageFile(png));
    EXPECT_FALSE(ImageLoaders().empty());
    EXPECT_TRUE(TColorConverters::CanConvert(PFMT_YUV420P, PFMT_ARGB32));
    EXPECT_TRUE(PrivateFontCollectionExists());
  }
  EXPECT_TRUE(ImageLoaders().empty());
  EXPECT_FALSE(CanLoadImageFile(png));
}

}  // namespace
