#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

#include "platform/system/Processes.h"
#include "platform/system/ShellFolders.h"
#include "platform/system/SystemInfo.h"

namespace fp = fenwix::platform;

TEST(SystemInfo, OwnProcessIsListed) {
  const int self = static_cast<int>(::getpid());
  const QString path = fp::ProcessImagePath(self);
  EXPECT_EQ(path, QFileInfo("/proc/self/exe").canonicalFilePath());
  bool found = false;
  for (const auto& p : fp::ListProcesses()) {
    if (p.pid != self) continue;
    found = true;
    EXPECT_EQ(p.name, QFileInfo(path).fileName());  // whole, not comm's 15 characters
    EXPECT_EQ(p.imagePath, path);
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(fp::ProcessImagePath(0), QString());
  EXPECT_EQ(fp::ProcessImagePath(-1), QString());
}

TEST(SystemInfo, FreeSpaceIs64Bit) {
  // Other processes write to the disk meanwhile, so the answer lies between two readings.
  const auto statFree = [] {
    struct statvfs st {};
    EXPECT_EQ(::statvfs("/", &st), 0);
    return static_cast<int64_t>(static_cast<uint64_t>(st.f_bavail) * st.f_frsize);
  };
  const int64_t before = statFree();
  const auto free = fp::FreeBytesAvailable("/");
  const int64_t after = statFree();
  ASSERT_TRUE(free);
  constexpr int64_t slack = 256 << 20;
  EXPECT_GE(*free, std::min(before, after) - slack);
  EXPECT_LE(*free, std::max(before, after) + slack);
  EXPECT_FALSE(fp::FreeBytesAvailable("/no/such/folder/here"));
  EXPECT_FALSE(fp::FreeBytesAvailable(QString()));
}

TEST(SystemInfo, ThreadAffinity) {
  const uint64_t mask = fp::ProcessAffinityMask();
  ASSERT_NE(mask, 0u);
  const uint64_t lowest = mask & (~mask + 1);
  // In a thread of its own so that the test runner keeps all processors.
  std::thread([&] {
    EXPECT_TRUE(fp::SetThreadAffinityMask(lowest));
    EXPECT_EQ(fp::ProcessAffinityMask(), lowest);
    EXPECT_FALSE(fp::SetThreadAffinityMask(0));
  }).join();
  EXPECT_EQ(fp::ProcessAffinityMask(), mask);
}

TEST(SystemInfo, OsDescription) {
  EXPECT_TRUE(fp::OsDescription().startsWith("Linux ")) << fp::OsDescription().toStdString();
}

TEST(SystemInfo, AllUsersFolderWithoutFenwixMachineIsPrivate) {
  const QByteArray saved = qgetenv("FENWIX_MACHINE");
  qunsetenv("FENWIX_MACHINE");
  const QString folder = fp::AllUsersAppDataFolder();
  qputenv("FENWIX_MACHINE", saved);
  EXPECT_EQ(folder, qEnvironmentVariable("XDG_DATA_HOME") + "/fenwix-all-users");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SystemInfo, UserFoldersFollowTheEnvironment) {
  EXPECT_EQ(fp::UserAppDataFolder(), qEnvironmentVariable("FENWIX_HOME") + "/appdata");
  const QByteArray saved = qgetenv("FENWIX_HOME");
  qunsetenv("FENWIX_HOME");
  EXPECT_EQ(fp::UserAppDataFolder(), qEnvironmentVariable("XDG_DATA_HOME"));
  qputenv("FENWIX_HOME", saved);
}
