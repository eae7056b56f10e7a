// DVD-Video folders as users have them, damaged or odd, written to a DVD+R in the
// virtual recorder: each run ends in a disc that libdvdread reads whole, or in a
// refusal that names the file and leaves the run failed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "image/tree/DirEntry.h"
#include "image/tree/FileEntry.h"
#include "platform/system/ShellFolders.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;

fs::path VideoTs(const fs::path& folder) { return folder / "VIDEO_TS"; }

void XorBytes(const fs::path& file, int64_t at, int count, uint8_t mask) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  for (int i = 0; i < count; ++i) {
    f.seekg(at + i);
    const int c = f.get();
    f.seekp(at + i);
    f.put(static_cast<char>(c ^ mask));
  }
}

struct Outcome {
  bool written = false;
  fs::path image;    // the written disc
  std::string disc;  // why libdvdread does not read it whole
  QStringList log;
};

// A DVD-Video project of the folder, less one file (as a user may leave one out).
class ProjectRun : public WriteRun {
 public:
  ProjectRun(Window& w, SchedulerPoster& p, Recorder& rec, const fs::path& folder, const QString& leftOut)
      : WriteRun(w, p, &rec, PROJECT_KIND_VIDEODVD, folder, Fs::DvdVideo, false), leftOut_(leftOut) {}

 protected:
  bool InstallProject() override {
    if (!WriteRun::InstallProject()) return false;
    if (TFileEntry* e = leftOut_.isEmpty() ? nullptr : Tree().FindMediaFile(leftOut_)) e->ParentDir()->RemoveFile(e);
    return true;
  }

 private:
  QString leftOut_;
};

Outcome WriteFolder(const fs::path& folder, const QString& leftOut = {}) {
  StartedLog log;
  Recorder rec("dvd+r");
  Window w;
  SchedulerPoster poster;
  Outcome o;
  {
    ProjectRun run(w, poster, rec, folder, leftOut);
    run.Settings().SetGen_VerifyMedia(false);
    RunToEnd(rec, run, w);
    o.written = run.CompletionStatus() == 0;
  }
  o.log = log.Lines();
  if (!o.written) return o;
  o.image = Export(rec, "dvd.iso");
  o.disc = dvdtest::DiscInconsistency(o.image);
  return o;
}

fs::path FolderCopy() {
  fs::path dir = fenwix::test::MakeTempDir("dvd");
  dvdtest::CopyFolder(dvdtest::DvdAuthorFolder(), dir);
  return dir;
}

bool LogHas(const Outcome& o, const QString& a, const QString& b = {}) {
  for (const QString& l : o.log)
    if (l.contains(a) && l.contains(b)) return true;
  return false;
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& videoTs)> damage;
  // Empty: the disc is written; else the refusal names this file and gives this reason.
  const char* refusedFile;
  const char* reason;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedDvdSource : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDvdSource, EndsInAWholeDiscOrARefusal) {
  const fs::path folder = FolderCopy();
  GetParam().damage(VideoTs(folder));
  const Outcome o = WriteFolder(folder);
  if (!GetParam().refusedFile) {
    ASSERT_TRUE(o.written) << o.log.join('\n').toStdString();
    EXPECT_EQ(o.disc, "");
    return;
  }
  EXPECT_FALSE(o.written) << o.log.join('\n').toStdString();
  EXPECT_TRUE(LogHas(o, QString::fromLatin1(GetParam().refusedFile), QString::fromLatin1(GetParam().reason)))
      << o.log.join('\n').toStdString();
}

const DamageCase kCases[] = {
    {"Intact", [](const fs::path&) {}, nullptr, nullptr},
    // 24 bytes of the first title's chapter entries: the backup is intact and is kept.
    {"DamagedIfoIntactBup", [](const fs::path& d) { XorBytes(d / "VTS_01_0.IFO", 2048 + 8, 24, 0x5A); }, nullptr,
     nullptr},
    {"IntactIfoDamagedBup", [](const fs::path& d) { XorBytes(d / "VTS_01_0.BUP", 2048 + 8, 24, 0x5A); }, nullptr,
     nullptr},
    {"BothCopiesDamaged",
     [](const fs::path& d) {
       XorBytes(d / "VTS_01_0.IFO", 2048 + 8, 24, 0x5A);
       XorBytes(d / "VTS_01_0.BUP", 2048 + 8, 24, 0x5A);
     },
     "VTS_01_0.IFO", "can't be repaired"},
    {"TitleVobCut", [](const fs::path& d) { fs::resize_file(d / "VTS_01_1.VOB", std::uintmax_t{150} * 2048); },
     "VTS_01_0.IFO", "past the 150 sectors of its title VOBs"},
    {"TitleVobDeleted", [](const fs::path& d) { fs::remove(d / "VTS_02_1.VOB"); }, "VTS_02_0.IFO",
     "past the 0 sectors of its title VOBs"},
    {"StrayVobAfterAGap", [](const fs::path& d) { fs::copy_file(d / "VTS_02_1.VOB", d / "VTS_01_3.VOB"); },
     "VTS_01_3.VOB", "follows no VTS_01_2.VOB"},
    {"TitleSetIfoDeleted",
     [](const fs::path& d) {
       fs::remove(d / "VTS_02_0.IFO");
       fs::remove(d / "VTS_02_0.BUP");
     },
     "VTS_02_1.VOB", "belongs to no VTS_02_0.IFO"},
    {"TitleSetDeleted",
     [](const fs::path& d) {
       for (const char* f : {"VTS_02_0.IFO", "VTS_02_0.BUP", "VTS_02_1.VOB"}) fs::remove(d / f);
     },
     "VIDEO_TS.IFO", "names title set 2, whose VTS_02_0.IFO is missing"},
};

INSTANTIATE_TEST_SUITE_P(Sources, DamagedDvdSource, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedDvdSource, ADamagedIfoIsRestoredFromItsBackup) {
  const fs::path folder = FolderCopy();
  XorBytes(VideoTs(folder) / "VTS_01_0.IFO", 2048 + 8, 24, 0x5A);
  const Outcome o = WriteFolder(folder);
  ASSERT_TRUE(o.written);
  EXPECT_TRUE(LogHas(o, QStringLiteral("VTS_01_0.IFO is damaged"), QStringLiteral("Restoring it from VTS_01_0.BUP")))
      << o.log.join('\n').toStdString();
  EXPECT_FALSE(LogHas(o, QStringLiteral("Regenerating BUP from IFO")));
  // Both copies on the disc are the backup's bytes.
  const auto titles = [](const fs::path& volume) {
    std::string lines;
    std::istringstream out(dvdtest::LsdvdOutput(volume));
    for (std::string l; std::getline(out, l);)
      if (l.rfind("Title: ", 0) == 0) lines += l + "\n";
    return lines;
  };
  EXPECT_EQ(titles(o.image), titles(dvdtest::DvdAuthorFolder()));
}

// A file of the folder that the project leaves out would be missing from the disc.
TEST(DamagedDvdSource, AFileLeftOutOfTheProjectIsRefused) {
  const Outcome o = WriteFolder(FolderCopy(), QStringLiteral("VIDEO_TS\\VTS_02_1.VOB"));
  EXPECT_FALSE(o.written);
  EXPECT_TRUE(LogHas(o, QStringLiteral("VTS_02_1.VOB is in the folder but not in the project")))
      << o.log.join('\n').toStdString();
}

// Where the rewritten information file cannot be saved, the run ends with the reason.
TEST(DamagedDvdSource, AnIfoThatCannotBeSavedEndsTheRun) {
  const QString folder = fenwix::platform::UserAppDataFolder() + QStringLiteral("/Qel");
  ASSERT_TRUE(QDir().mkpath(folder));
  // A file where the temporary folder goes; an earlier run's folder makes way for it.
  QDir(folder + QStringLiteral("/IfoTemp")).removeRecursively();
  QFile blocker(folder + QStringLiteral("/IfoTemp"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const Outcome o = WriteFolder(FolderCopy());
  blocker.remove();
  EXPECT_FALSE(o.written);
  EXPECT_TRUE(LogHas(o, QStringLiteral("Error during media structures construction : Cannot create")))
      << o.log.join('\n').toStdString();
}

// A folder of lower-case names is written with upper-case ones, and logged as written.
TEST(DamagedDvdSource, LowerCaseNamesAreLoggedAsWritten) {
  const fs::path folder = FolderCopy();
  for (const auto& f : fs::directory_iterator(VideoTs(folder))) {
    std::string name = f.path().filename().string();
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    fs::rename(f.path(), f.path().parent_path() / name);
  }
  fs::rename(VideoTs(folder), folder / "video_ts");
  const Outcome o = WriteFolder(folder);
  ASSERT_TRUE(o.written) << o.log.join('\n').toStdString();
  EXPECT_EQ(o.disc, "");
  EXPECT_TRUE(LogHas(o, QStringLiteral("VIDEO_TS.IFO/BUP reallocated"))) << o.log.join('\n').toStdString();
  EXPECT_FALSE(LogHas(o, QStringLiteral("video_ts.IFO"))) << o.log.join('\n').toStdString();
}

// Random bytes of random information files changed, 60 times over: every run ends in a
// disc libdvdread reads whole or in a refusal.
TEST(DamagedDvdSource, RandomlyDamagedIfosNeverMakeABadDisc) {
  const char* files[] = {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO",
                         "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_0.BUP"};
  std::mt19937 random(68);
  int refused = 0;
  for (int copy = 0; copy < 60; ++copy) {
    const fs::path folder = FolderCopy();
    std::string changed;
    for (int n = 1 + int(random() % 4); n > 0; --n) {
      const fs::path file = VideoTs(folder) / files[random() % std::size(files)];
      // Each table starts a sector, and most of a sector past it is padding.
      const int64_t at = int64_t(random() % (fs::file_size(file) / 2048)) * 2048 + int64_t(random() % 320);
      const int count = 1 + int(random() % 24);
      XorBytes(file, at, count, uint8_t(1 + random() % 255));
      changed += file.filename().string() + "@" + std::to_string(at) + "+" + std::to_string(count) + " ";
    }
    const Outcome o = WriteFolder(folder);
    if (!o.written) {
      ++refused;
      EXPECT_TRUE(LogHas(o, QStringLiteral("can't be repaired"))) << changed << o.log.join('\n').toStdString();
      continue;
    }
    EXPECT_EQ(o.disc, "") << changed << o.log.join('\n').toStdString();
  }
  EXPECT_LT(refused, 60) << "some damage leaves a copy that passes";
}

}  // namespace
