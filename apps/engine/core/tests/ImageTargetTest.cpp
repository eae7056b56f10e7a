// The ISO file a run makes: only a new or regular file is written, never a device, a
// FIFO or a folder, nor the file a foreign link in a shared folder points at; the whole
// image has to fit, and a write that fails says what the system said.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

fs::path Source(const std::string& hint, size_t bytes) {
  fs::path dir = MakeTempDir(hint);
  WriteFile(dir / "readme.txt", "Fenwix test disc\n");
  WriteFile(dir / "data" / "big.bin", std::string(bytes, 'b'));
  return dir;
}

// A kind-5 run to target, its steps taken one by one.
class IsoRun : public WriteRun {
 public:
  IsoRun(Window& w, SchedulerPoster& p, const fs::path& source, const fs::path& target)
      : WriteRun(w, p, nullptr, PROJECT_KIND_CREATEISO, source, Fs::IsoJoliet, false) {
    SetIsoFile(target);
  }
  using TEngineRun::BuildDataStructures;
  using TEngineRun::WriteIsoTarget;
  bool Load() { return InstallProject(); }
};

struct IsoRunner {
  Recorder unused{"dvd+r"};  // the clock and scheduler; kind 5 writes no disc
  SchedulerPoster poster;
  Window w;
  IsoRunner() { poster.scheduler = &unused.Scheduler(); }
  // Every step, as the window runs them; the run's outcome.
  bool Run(const fs::path& source, const fs::path& target) {
    IsoRun run(w, poster, source, target);
    run.Show();
    run.FirstActivation();
    return run.CompletionStatus() == 0;
  }
};

TEST(ImageTarget, OnlyANewOrRegularFileIsWritten) {
  StartedLog log;
  const fs::path src = Source("src", 5000);
  const fs::path dir = MakeTempDir("targets");
  const fs::path fifo = dir / "fifo", folder = dir / "folder";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  fs::create_directory(folder);
  fs::path device = "/dev/null";
  if (::mknod((dir / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) device = dir / "device";
  for (const auto& [path, kind] : {std::pair{fifo, "a FIFO"}, {folder, "a folder"}, {device, "a character device"}}) {
    SCOPED_TRACE(path.string());
    IsoRunner r;
    EXPECT_FALSE(r.Run(src, path));
    EXPECT_TRUE(log.Contains(QStringLiteral("Cannot create \"%1\": it is %2, not a regular file; it was left untouched")
                                 .arg(Q(path), QLatin1String(kind))))
        << log.All();
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_EQ(fs::directory_iterator(dir)->path().filename().string().find(".iso"), std::string::npos);

  // A new file and an old regular file are written.
  for (const fs::path& target : {dir / "new.iso", dir / "old.iso"}) {
    if (target.filename() == "old.iso") WriteFile(target, "old");
    IsoRunner r;
    EXPECT_TRUE(r.Run(src, target)) << log.All();
    EXPECT_GT(fs::file_size(target), 5000u);
  }
}

// As root, a link another user left in a shared sticky folder must not aim the image at
// a file of someone else's: neither as the target's own name nor as a folder on its way.
TEST(ImageTarget, ForeignLinkInAStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const fs::path base = MakeTempDir("sticky");
  const fs::path victim = base / "etc" / "out.iso";
  const std::string kept = "root's own image\n";
  WriteFile(victim, kept);
  const fs::path shared = base / "tmp";
  fs::create_directory(shared);
  ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
  const fs::path link = shared / "out.iso";
  fs::create_symlink(victim, link);
  const fs::path sub = shared / "sub";
  fs::create_directory_symlink(victim.parent_path(), sub);
  for (const fs::path& l : {link, sub}) ASSERT_EQ(0, ::lchown(l.c_str(), 65534, 65534));
  const struct {
    fs::path target;
    QString refusal;
  } cases[] = {
      {link, QStringLiteral("it is a link of another user in a folder others can write")},
      {sub / "out.iso",
       QStringLiteral("it is reached through the link \"%1\" of another user in a folder others can write")
           .arg(Q(sub))},
  };
  for (const auto& c : cases) {
    StartedLog log;
    IsoRunner r;
    EXPECT_FALSE(r.Run(Source("src", 5000), c.target));
    EXPECT_TRUE(
        log.Contains(QStringLiteral("Cannot create \"%1\": %2; it was left untouched").arg(Q(c.target), c.refusal)))
        << log.All();
    EXPECT_EQ(ReadFile(victim), kept);
    EXPECT_EQ(fs::directory_iterator(victim.parent_path())->path(), victim) << "nothing made beside it";
  }
  EXPECT_TRUE(fs::is_symlink(link));
}

// A small file system of its own, unmounted at the end.
struct SmallMount {
  fs::path at;
  bool mounted = false;
  explicit SmallMount(int64_t bytes) : at(MakeTempDir("small")) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallMount() {
    if (mounted) ::umount(at.c_str());
  }
};

// The room asked for is the whole image's, not only its files' data.
TEST(ImageTarget, TheWholeImageMustFit) {
  StartedLog log;
  const fs::path src = Source("src", 3300000);
  const fs::path roomy = MakeTempDir("roomy") / "out.iso";
  ASSERT_TRUE(IsoRunner().Run(src, roomy)) << log.All();
  const auto image = int64_t(fs::file_size(roomy));
  // Room for the files' data and a little more, not for the image.
  const int64_t room = 3300000 + (image - 3300000) / 2;
  SmallMount small(room);
  if (!small.mounted) GTEST_SKIP() << "mounting a small file system needs root";
  ASSERT_LT(int64_t(fs::space(small.at).available), image);
  const fs::path target = small.at / "out.iso";
  EXPECT_FALSE(IsoRunner().Run(src, target));
  EXPECT_TRUE(log.Contains(QStringLiteral("ISO image will not fit in the target destination (%1)").arg(Q(target))))
      << log.All();
  EXPECT_TRUE(fs::is_empty(small.at));
}

// A write that stops short reports the system's reason, and leaves no half image.
TEST(ImageTarget, AFailedWriteSaysWhy) {
  StartedLog log;
  const fs::path target = MakeTempDir("limited") / "out.iso";
  IsoRunner r;
  IsoRun run(r.w, r.poster, Source("src", 3000000), target);
  ASSERT_TRUE(run.Load());
  ASSERT_TRUE(run.BuildDataStructures()) << log.All();
  // Files of this process may grow to a megabyte: the image's writes fail past it.
  rlimit old{};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &old));
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  const bool written = run.WriteIsoTarget();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.Contains(QStringLiteral("Cannot write \"%1\": File too large").arg(Q(target)))) << log.All();
  EXPECT_TRUE(fs::is_empty(target.parent_path()));
}

}  // namespace
