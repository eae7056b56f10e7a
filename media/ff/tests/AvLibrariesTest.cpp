/*
 * Checks how the FFmpeg façade loads: once for repeated calls, with a library missing, and with a
 * symbol missing. Each test installs its own loader and holds a TRestoreAvLoader, whose destructor
 * puts the system's loader back even when an assertion ends the test early.
 */
#include <gtest/gtest.h>

#include "foundation/log/Log.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/tests/FakeAvLoader.h"

namespace {

// Keeps only errors and warnings, each as its kind, a blank and the unlocalised text, so the
// expectations do not depend on the language.
QStringList LogTexts(const TCustomLog& log) {
  QStringList texts;
  for (const TLogRecord& r : log.LogEvents().LockList())
    if (r.Kind == LK_ERROR || r.Kind == LK_WARNING) texts << LogKindText(r.Kind).trimmed() + u' ' + r.Unlocalised;
  return texts;
}

// The counter is fetched before the loader is moved away; shared ownership lets the test read it
// whatever the façade does with the loader.
std::shared_ptr<std::map<std::string, int>> UseLoader(std::set<std::string> missing) {
  auto loader = std::make_unique<TFakeAvLoader>(std::move(missing));
  auto opened = loader->opened;
  SetAvLibraryLoader(std::move(loader));
  return opened;
}

TEST(AvLibraries, LoadsTheInstalledFfmpegOnce) {
  const TRestoreAvLoader restore;
  auto opened = UseLoader({});
  ASSERT_TRUE(LoadAvLibraries(true)) << AvLoadError().toStdString();
  // The second call must be answered from the first: the counts compared below would otherwise be
  // 2.
  EXPECT_TRUE(LoadAvLibraries(true));
  EXPECT_TRUE(AvLibrariesLoaded());
  EXPECT_TRUE(ScalerLoaded());
  EXPECT_EQ(*opened,
            (std::map<std::string, int>{
                {"libavutil.so.57", 1}, {"libavcodec.so.59", 1}, {"libavformat.so.59", 1}, {"libswscale.so.6", 1}}));
  // Compares the version reached through the façade with that of the directly linked function.
  EXPECT_EQ(Avutil().avutil_version(), avutil_version());
  EXPECT_TRUE(AvVersionsText().startsWith(QStringLiteral("libavutil 57.")));
  EXPECT_TRUE(AvVersionsText().contains(QStringLiteral("libavcodec 59.")));
  EXPECT_TRUE(AvVersionsText().contains(QStringLiteral("libavformat 59.")));
}

TEST(AvLibraries, MissingLibrariesAreLoggedAndMediaFailsLater) {
  const TRestoreAvLoader restore;
  TCustomLog log;
  log.Start();
  auto opened = UseLoader({"libavutil.so.57"});
  EXPECT_FALSE(LoadAvLibraries(false));
  EXPECT_FALSE(AvLibrariesLoaded());
  EXPECT_EQ(opened->size(), 1u);  // nothing after avutil
  EXPECT_EQ(LogTexts(log), QStringList{QStringLiteral(
                               "Error libavutil failed to load - libavutil.so.57: cannot open shared object file: No "
                               "such file or directory")});
  // The load itself only returned false; the first use of an entry throws, and the exception
  // repeats the reason.
  try {
    Avcodec();
    FAIL() << "no exception";
  } catch (const EMediaUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find("libavutil failed to load"), std::string::npos) << e.what();
  }

  // The scaler's absence is a warning only.
  UseLoader({"libswscale.so.6"});
  // Succeeds although the load before it failed: after a new loader is set, the façade tries
  // again.
  EXPECT_TRUE(LoadAvLibraries(true));
  EXPECT_FALSE(ScalerLoaded());
  // The log still holds the libavutil error from above, hence last().
  EXPECT_TRUE(LogTexts(log).last().startsWith(QStringLiteral("Warning libswscale failed to load - ")));
  EXPECT_THROW(Swscale(), EMediaUnavailable);
}

// A library without an entry the façade binds is refused whole, never half bound.
TEST(AvLibraries, ALibraryWithoutABoundNameIsRefused) {
  class TLacking : public TFakeAvLoader {
   public:
    // Withholds one name and passes the others on, so libavcodec opens normally and fails only
    // while its entries are bound.
    void* Symbol(void* handle, const char* name) override {
      return std::string(name) == "av_codec_iterate" ? nullptr : TFakeAvLoader::Symbol(handle, name);
    }
  };
  const TRestoreAvLoader restore;
  SetAvLibraryLoader(std::make_unique<TLacking>());
  EXPECT_FALSE(LoadAvLibraries(false));
  EXPECT_EQ(AvLoadError(), QStringLiteral("libavcodec failed to load - libavcodec.so.59 lacks av_codec_iterate"));
}

}  // namespace
