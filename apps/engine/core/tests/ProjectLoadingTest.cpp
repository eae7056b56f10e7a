// The first step over small folders and hand-off lists: what is offered, what each
// answer makes of the project, and which lists are read at all.
#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>

#include "apps/engine/core/tests/StepRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/HandOffList.h"
#include "foundation/settings/FenwixSettings.h"
#include "image/tree/DirEntry.h"
#include "image/tree/ImageTree.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::WriteFile;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

struct Loading {
  TAnswerWindow window;
  QueuePoster poster;
  std::unique_ptr<StepRun> run;
  explicit Loading(const QStringList& args = {}) : run(std::make_unique<StepRun>(window, poster, args)) {}
  TFenwixProject& project() { return run->Project(); }
};

TEST(ProjectLoading, VideoFoldersOfferedAndTakenWhole) {
  StartedLog log;
  const fs::path root = MakeTempDir("video");
  WriteFile(root / "Movie" / "VIDEO_TS" / "VIDEO_TS.IFO", "ifo");
  WriteFile(root / "Movie" / "VIDEO_TS" / "VTS_01_1.VOB", "vob");
  WriteFile(root / "Film" / "video_ts" / "VIDEO_TS.IFO", "ifo");
  WriteFile(root / "Show" / "BDMV" / "index.bdmv", "bd");
  WriteFile(root / "Show" / "BDMV" / "STREAM" / "00000.m2ts", "ts");
  WriteFile(root / "Both" / "VIDEO_TS" / "VIDEO_TS.IFO", "ifo");
  WriteFile(root / "Both" / "BDMV" / "index.bdmv", "bd");
  const struct {
    const char* folder;
    TQuestion question;
    uint8_t kind;
    const char* name;
    const char* file;  // on the disc
  } cases[] = {
      {"Movie", TQuestion::VideoDvd, PROJECT_KIND_VIDEODVD, "Movie", "\\VIDEO_TS\\VTS_01_1.VOB"},
      {"Film", TQuestion::VideoDvd, PROJECT_KIND_VIDEODVD, "Film", "\\VIDEO_TS\\VIDEO_TS.IFO"},
      {"Show", TQuestion::BluRay, PROJECT_KIND_VIDEOBLURAY, "Show", "\\BDMV\\STREAM\\00000.m2ts"},
      {"Both", TQuestion::VideoDvd, PROJECT_KIND_VIDEODVD, "Both", "\\VIDEO_TS\\VIDEO_TS.IFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    Loading l;
    l.window.Answers().Set(QStringLiteral("Folder"), Q(root / c.folder));
    l.window.Answers().Set(c.question, TAnswer::Yes);
    ASSERT_TRUE(l.run->Load());
    EXPECT_EQ(l.window.Asked(), std::vector<TQuestion>{c.question});
    EXPECT_EQ(l.project().ProjectMode(), c.kind);
    EXPECT_EQ(l.project().ProjectName(), c.name);
    EXPECT_EQ(l.project().MultisessionInfos().MultisessionDiscPolicy, MDP_EjectDisc);
    EXPECT_NE(l.run->ImageTree().FindMediaFile(c.file), nullptr);
    if (c.kind == PROJECT_KIND_VIDEODVD) {
      EXPECT_GE(l.run->ImageTree().rootdir().FindSubDirIndex("AUDIO_TS"), 0);
    }
    EXPECT_EQ(l.run->RequiredSize(), l.run->ImageTree().ScannedFilestotalSize());
  }

  // No: the folder is written as data, under its own name.
  Loading data;
  data.window.Answers().Set(QStringLiteral("Folder"), Q(root / "Movie"));
  data.window.Answers().Set(TQuestion::VideoDvd, TAnswer::No);
  ASSERT_TRUE(data.run->Load());
  EXPECT_EQ(data.project().ProjectMode(), PROJECT_KIND_DATA);
  EXPECT_NE(data.run->ImageTree().FindMediaFile("\\Movie\\VIDEO_TS\\VTS_01_1.VOB"), nullptr);

  // Cancel ends the run.
  Loading cancel;
  cancel.window.Answers().Set(QStringLiteral("Folder"), Q(root / "Show"));
  EXPECT_FALSE(cancel.run->Load());
  EXPECT_TRUE(cancel.window.Closed());
}

TEST(ProjectLoading, AudioCdOfferedOnlyForOneToEightyMinutes) {
  const struct {
    int64_t seconds;
    bool offered;
  } cases[] = {{59, false}, {60, true}, {80 * 60 + 59, true}, {int64_t{81} * 60, false}};
  StartedLog log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const fs::path root = MakeTempDir("audio");
    WriteFile(root / "Songs" / "one.wav", "RIFF");
    WriteFile(root / "Songs" / "two.wav", "RIFF");
    WriteFile(root / "Songs" / "notes.txt", "text");
    Loading l;
    l.project().MediaProbe = [&c](const QString&, int64_t& duration, int& streams) {
      duration = c.seconds * 1000000 / 2;
      streams = 1;
      return true;
    };
    l.run->AudioDurationProbe() = l.project().MediaProbe;
    l.window.Answers().Set(QStringLiteral("Folder"), Q(root / "Songs"));
    l.window.Answers().Set(TQuestion::AudioCd, TAnswer::Yes);
    ASSERT_TRUE(l.run->Load());
    EXPECT_EQ(!l.window.Asked().empty(), c.offered);
    EXPECT_EQ(l.project().ProjectMode(), c.offered ? PROJECT_KIND_AUDIOCD : PROJECT_KIND_DATA);
    if (c.offered) {
      EXPECT_TRUE(log.Has("Switching to Audio CD creation mode."));
      EXPECT_EQ(l.run->RequiredSize(), c.seconds * 176400);
      EXPECT_EQ(l.run->ImageTree().FindMediaFile("\\Songs\\notes.txt"), nullptr);
    } else {
      // Every file of the folder stays on a data disc.
      EXPECT_NE(l.run->ImageTree().FindMediaFile("\\Songs\\notes.txt"), nullptr);
    }
  }
}

// The offer opens no file that cannot change it: none when the image file is the
// writer already (an audio CD goes to a disc only), none once the total is past what
// is offered. Probing several files at once, only those already started when the
// total got there are opened beyond it.
TEST(ProjectLoading, AudioCdOfferOpensOnlyWhatCanChangeIt) {
  const fs::path root = MakeTempDir("long") / "Songs";
  for (int i = 0; i < 40; ++i) WriteFile(root / ("track" + std::to_string(i) + ".wav"), "RIFF");
  const struct {
    const char* writer;
    int64_t minutesEach;
    int threads, probed;
  } cases[] = {{"ISO", 2, 4, 0}, {"iso ", 2, 1, 0}, {"R", 30, 1, 3}, {"", 20, 1, 5}, {"R", 30, 4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.writer) + " " + std::to_string(c.minutesEach) + " x" + std::to_string(c.threads));
    Loading l;
    std::atomic<int> probed{0}, running{0}, mostAtOnce{0};
    l.run->ProbeThreads() = c.threads;
    l.run->AudioDurationProbe() = [&](const QString&, int64_t& duration, int& streams) {
      ++probed;
      const int now = ++running;
      for (int most = mostAtOnce.load(); now > most && !mostAtOnce.compare_exchange_weak(most, now);) {
      }
      // Long enough for the others to start theirs.
      if (c.threads > 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      --running;
      duration = c.minutesEach * 60000000;
      streams = 1;
      return true;
    };
    l.window.Answers().Set(QStringLiteral("Folder"), Q(root));
    l.window.Answers().Set(QStringLiteral("Writer"), QString::fromLatin1(c.writer));
    l.window.Answers().Set(TQuestion::AudioCd, TAnswer::Yes);
    ASSERT_TRUE(l.run->Load());
    if (c.threads == 1 || c.probed == 0)
      EXPECT_EQ(probed.load(), c.probed);
    else {
      EXPECT_GE(probed.load(), c.probed);
      EXPECT_LE(probed.load(), c.probed + c.threads - 1);
      EXPECT_GT(mostAtOnce.load(), 1) << "the files were probed one at a time";
    }
    EXPECT_LE(mostAtOnce.load(), c.threads);
    EXPECT_TRUE(l.window.Asked().empty());
    EXPECT_EQ(l.project().ProjectMode(), PROJECT_KIND_DATA);
    EXPECT_EQ(l.run->ImageTree().rootdir().RecurseFileCount(), 40);
  }
}

// Files named as media that are not (data that happens to end in ".dat") are probed
// with the media layer itself, and logged as a count, not a warning each.
TEST(ProjectLoading, UnreadableMediaNamesLogACountOnly) {
  StartedLog log;
  const fs::path root = MakeTempDir("notmedia") / "Data";
  std::string noise(3000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
  for (int i = 0; i < 6; ++i) WriteFile(root / ("part" + std::to_string(i) + ".dat"), noise);
  WriteFile(root / "song.wav", "RIFF");
  WriteFile(root / "notes.txt", "text");
  Loading l;
  l.window.Answers().Set(QStringLiteral("Folder"), Q(root));
  l.window.Answers().Set(QStringLiteral("Writer"), QStringLiteral("R"));
  ASSERT_TRUE(l.run->Load());
  EXPECT_TRUE(l.window.Asked().empty());
  EXPECT_EQ(l.project().ProjectMode(), PROJECT_KIND_DATA);
  EXPECT_TRUE(log.Has(QStringLiteral("7 files named as audio or video hold no audio that can be read"), LK_INFO))
      << log.All();
  EXPECT_FALSE(log.Contains(QStringLiteral("Cannot get stream information"))) << log.All();
  EXPECT_FALSE(log.Contains(QStringLiteral("part0.dat"))) << log.All();
}

// A hand-off list as the Manager writes it, of a kind-0 project with one folder.
fs::path WriteList(const fs::path& dir, const fs::path& folder, const char* name) {
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  TFenwixProject p(settings);
  p.SetProjectMode(PROJECT_KIND_DATA);
  p.RootDir().AddEntry(Q(folder), {});
  fs::path list = dir / name;
  EXPECT_TRUE(p.SaveToFile(Q(list), true)) << p.LastError().toStdString();
  return list;
}

TEST(ProjectLoading, HandOffListsAndWhichOneIsRead) {
  const fs::path base = MakeTempDir("lists");
  fs::permissions(base, fs::perms::owner_all);
  WriteFile(base / "Data" / "a.txt", "a");
  WriteFile(base / "Data" / "VIDEO_TS" / "VIDEO_TS.IFO", "ifo");
  const fs::path list = WriteList(base, base / "Data", "~fxc_fl.tmp");

  StartedLog log;
  // "manager_fl" names nothing: "fl" is taken; a list of a set kind asks nothing.
  Loading l({"manager_fl=" + Q(base / "none.tmp"), "fl=" + Q(list)});
  ASSERT_TRUE(l.run->Load());
  EXPECT_TRUE(l.window.Asked().empty());
  EXPECT_EQ(l.project().ProjectMode(), PROJECT_KIND_DATA);
  EXPECT_EQ(l.run->InputFilelistName(), Q(list));
  EXPECT_NE(l.run->ImageTree().FindMediaFile("\\Data\\a.txt"), nullptr);
  EXPECT_FALSE(log.Has("No filelist passed, switching to folder selection"));
  EXPECT_TRUE(fs::exists(list)) << "a list passed with fl is the user's own file";

  // A hand-off list is read once and then deleted.
  const fs::path handOff =
      WriteList(HandOffListFolder().toStdString(), base / "Data", "~fxc_fl-R-00112233445566ff.fxc");
  Loading once({"manager_fl=" + Q(handOff)});
  ASSERT_TRUE(once.run->Load());
  EXPECT_NE(once.run->ImageTree().FindMediaFile("\\Data\\a.txt"), nullptr);
  EXPECT_FALSE(fs::exists(handOff));

  // A list where other users can write is not read: the folder dialog replaces it.
  const fs::path shared = MakeTempDir("shared");
  const fs::path open = WriteList(shared, base / "Data", "~fxc_fl.tmp");
  fs::permissions(shared, fs::perms::all);
  ASSERT_TRUE(fs::is_regular_file(open));
  Loading refused({"manager_fl=" + Q(open)});
  EXPECT_FALSE(refused.run->Load());
  EXPECT_TRUE(log.HasStart("File list \"" + Q(open) + "\" refused")) << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(log.Has("Folder selection canceled by user. Burn can't start"));
  fs::permissions(shared, fs::perms::owner_all);
}

}  // namespace

namespace {

// Cancel pressed while the sources are scanned: the scan ends there, the load fails
// and says so; the chosen folder and a list naming it alike.
struct CancellingWindow : TAnswerWindow {
  TEngineRun* run = nullptr;
  void ShowTimeText(const QString& text) override {
    if (run && !text.isEmpty()) run->CancelClick();
  }
};

fs::path CancelFixture() {
  fs::path base = MakeTempDir("cancel");
  fs::permissions(base, fs::perms::owner_all);
  for (int d = 0; d < 4; ++d)
    for (int f = 0; f < 5; ++f)
      WriteFile(base / "Data" / ("d" + std::to_string(d)) / ("f" + std::to_string(f) + ".txt"), "x");
  WriteFile(base / "list.fxc", ";type=0\r\n" + (base / "Data").string() + "\r\n");
  return base;
}

TEST(ProjectLoading, CancelStopsTheScan) {
  const fs::path base = CancelFixture();
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list);
    StartedLog log;
    CancellingWindow window;
    QueuePoster poster;
    StepRun run(window, poster, list ? QStringList{"fl=" + Q(base / "list.fxc")} : QStringList{});
    window.run = &run;
    window.Answers().Set(QStringLiteral("Folder"), Q(base / "Data"));
    EXPECT_FALSE(run.Load());
    EXPECT_TRUE(log.Has("Process cancelled")) << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(window.Closed());
  }
}

// The window's loop keeps running while the scan does: a Cancel it delivers midway
// stops the scan there. The scan is held at a link (folders are scanned in name order,
// so a_hold comes first) until the window has had the click.
TEST(ProjectLoading, TheWindowsLoopRunsDuringTheScan) {
  const fs::path base = CancelFixture();
  WriteFile(base / "outside.txt", "o");
  fs::create_directories(base / "Data" / "a_hold");
  fs::create_symlink(base / "outside.txt", base / "Data" / "a_hold" / "link");
  StartedLog log;
  TAnswerWindow window;
  QueuePoster poster;
  StepRun run(window, poster, {});
  window.Answers().Set(QStringLiteral("Folder"), Q(base / "Data"));
  std::atomic<bool> clicked{false};
  run.ImageTree().OnLog = [&](QObject*, TLog_Kind, const QString&, const TFormatArgs&) {
    poster.PostToOwner([&] {
      run.CancelClick();
      clicked = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!clicked && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  };
  EXPECT_FALSE(run.Load());
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(log.Has("Process cancelled")) << log.Lines().join('\n').toStdString();
  EXPECT_LE(run.ImageTree().TotalFilecount(), 1);
}

// Likewise while the audio-CD offer probes the files named as media: a Cancel the
// window delivers at the first probe stops the count there, and nothing is asked.
TEST(ProjectLoading, TheWindowsLoopRunsDuringTheAudioCount) {
  const fs::path root = MakeTempDir("count") / "Songs";
  for (int i = 0; i < 20; ++i) WriteFile(root / ("track" + std::to_string(i) + ".wav"), "RIFF");
  StartedLog log;
  TAnswerWindow window;
  QueuePoster poster;
  StepRun run(window, poster, {});
  window.Answers().Set(QStringLiteral("Folder"), Q(root));
  window.Answers().Set(TQuestion::AudioCd, TAnswer::Yes);
  run.ProbeThreads() = 1;
  std::atomic<bool> clicked{false};
  std::atomic<int> probed{0};
  run.AudioDurationProbe() = [&](const QString&, int64_t& duration, int& streams) {
    if (probed++ == 0) {
      poster.PostToOwner([&] {
        run.CancelClick();
        clicked = true;
      });
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!clicked && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    duration = 60000000;
    streams = 1;
    return true;
  };
  EXPECT_FALSE(run.Load());
  EXPECT_TRUE(clicked);
  EXPECT_EQ(probed.load(), 1);
  EXPECT_TRUE(window.Asked().empty());
  EXPECT_TRUE(log.Has("Process cancelled")) << log.Lines().join('\n').toStdString();
}

}  // namespace

namespace {

// Links in the chosen folder, by the rule the library's writer keeps too: a link to a
// folder is named and left out; a link to a file brings it, said when it lies outside.
TEST(ProjectLoading, LinksInTheChosenFolder) {
  const fs::path base = MakeTempDir("links");
  WriteFile(base / "Data" / "a.txt", "a");
  WriteFile(base / "etc" / "shadow", "root:*:19000:0:99999:7:::\n");
  fs::create_directory_symlink(base / "etc", base / "Data" / "abs_dir_link");
  fs::create_symlink(base / "etc" / "shadow", base / "Data" / "shadow_link");
  fs::create_symlink("a.txt", base / "Data" / "inner_link");
  StartedLog log;
  Loading l;
  l.window.Answers().Set(QStringLiteral("Folder"), Q(base / "Data"));
  ASSERT_TRUE(l.run->Load());
  EXPECT_TRUE(log.Has(
      QStringLiteral("Files not added: %1 (Link to a folder not followed)").arg(Q(base / "Data" / "abs_dir_link"))))
      << log.Lines().join('\n').toStdString();
  const QString outside =
      QStringLiteral("\"%1\" is a link to \"%2\", outside the chosen folders: the file it leads to is written")
          .arg(Q(base / "Data" / "shadow_link"), Q(fs::canonical(base / "etc" / "shadow")));
  EXPECT_TRUE(log.Has(outside, LK_WARNING)) << log.Lines().join('\n').toStdString();
  EXPECT_FALSE(log.Contains("inner_link\" is a link"));
  EXPECT_NE(l.run->ImageTree().FindMediaFile("\\Data\\shadow_link"), nullptr);
  EXPECT_EQ(l.run->ImageTree().FindMediaFile("\\Data\\abs_dir_link\\shadow"), nullptr);
}

}  // namespace
