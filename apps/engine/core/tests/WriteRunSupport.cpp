#include "apps/engine/core/tests/WriteRunSupport.h"

#include <QFile>

#include "apps/engine/core/MediaStatEntry.h"
#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/SessionInfo.h"
#include "drive/write/WriteEngine.h"
#include "platform/registry/Registry.h"
#include "platform/system/ShellFolders.h"
#include "platform/vrec/VirtualDrive.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace enginetest {

void RunToEnd(Recorder& rec, WriteRun& run, Window& w) {
  run.Show();
  run.FirstActivation();
  ASSERT_TRUE(rec.Scheduler().WaitUntil([&] { return w.Closed() || (w.Outcome() && !run.Buffer().Buffering()); }));
  w.CloseWindow();
}

fs::path Export(Recorder& rec, const std::string& name) {
  fs::path file = fenwix::test::MakeTempDir("disc") / name;
  fenwix::platform::vrec::ExportMedium(rec.Folder(), file.string(), false);
  return file;
}

// A sample folder: text, a nested folder, a non-ASCII name and a file of a few sectors.
fs::path SampleFolder(const std::string& hint, uint8_t seed) {
  fs::path dir = fenwix::test::MakeTempDir(hint);
  // Each seed its own size, so that a later session always replaces the file.
  fenwix::test::WriteFile(dir / "readme.txt", "Fenwix test disc" + std::string(seed, '!') + "\n");
  fenwix::test::WriteFile(dir / "notes" / "Ünïcödé été.txt", "crème brûlée\n");
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 31 + seed) & 0xFF);
  fenwix::test::WriteFile(dir / "data" / ("big" + std::to_string(seed) + ".bin"), big);
  return dir;
}

int CompletionStatus() {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  reg.OpenKeyReadOnly(kKey);
  return reg.ReadInteger(QStringLiteral("CompletionStatus"));
}

// Overwrite media arrive unformatted; the destination choice formats them first.
void FormatWhenNeeded(Recorder& rec) {
  TWriteEngine e(&rec.Drive());
  e.Profile();
  e.FreeSpace(false);
  if (e.Unformatted()) {
    ASSERT_TRUE(e.Format());
  }
}

// The last record of the statistics file.
std::vector<uint8_t> LastStatsRecord() {
  QFile f(fenwix::platform::AllUsersAppDataFolder() + QStringLiteral("/Qel/media_stats.log"));
  if (!f.open(QIODevice::ReadOnly) || f.size() < int64_t(media_stat_layout::kSize)) return {};
  f.seek(f.size() - int64_t(media_stat_layout::kSize));
  const QByteArray b = f.read(media_stat_layout::kSize);
  return {b.begin(), b.end()};
}

fenwix::platform::vrec::FaultRule Rule(int opcode, const char* sense, int from, int to, int64_t lba) {
  fenwix::platform::vrec::FaultRule r = fenwix::test::SenseFault(opcode, sense, from, to);
  r.lba = lba;
  return r;
}

fs::path LastSessionFirst(const fs::path& disc, int64_t start) {
  std::string bytes = fenwix::test::ReadFile(disc);
  for (int64_t n = 0; (start + 16 + n + 1) * 2048 <= int64_t(bytes.size()) && 16 + n < start; ++n) {
    std::copy_n(bytes.begin() + (start + 16 + n) * 2048, 2048, bytes.begin() + (16 + n) * 2048);
    if (uint8_t(bytes[size_t((16 + n) * 2048)]) == 0xFF) break;  // the set terminator
  }
  fs::path out = disc.parent_path() / "last-session-first.iso";
  fenwix::test::WriteFile(out, bytes);
  return out;
}

std::string IsoinfoListing(const fs::path& image, int64_t start) {
  return fenwix::test::RunTool({"isoinfo", "-J", "-f", "-T", std::to_string(start), "-i", image.string()}).out;
}

::testing::AssertionResult XorrisoReadsAs(const fs::path& image, int64_t start, const fs::path& expected) {
  const fs::path out = fenwix::test::MakeTempDir("xo");
  const auto r =
      fenwix::test::RunTool({"xorriso", "-abort_on", "FAILURE", "-indev", image.string(), "-load", "sbsector",
                             std::to_string(start), "-osirrox", "on", "-extract", "/", out.string()});
  if (r.code != 0) return ::testing::AssertionFailure() << "xorriso: " << r.err;
  const auto d = fenwix::test::RunTool({"diff", "-r", expected.string(), out.string()});
  if (d.code != 0) return ::testing::AssertionFailure() << d.out;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SevenZipReadsAs(const fs::path& image, int64_t start, const fs::path& expected) {
  const fs::path out = fenwix::test::MakeTempDir("x7");
  const auto r = fenwix::test::RunTool({"7z", "x", "-y", "-o" + out.string(), LastSessionFirst(image, start).string()});
  if (r.code != 0) return ::testing::AssertionFailure() << "7z: " << r.out;
  const auto d = fenwix::test::RunTool({"diff", "-r", expected.string(), out.string()});
  if (d.code != 0) return ::testing::AssertionFailure() << d.out;
  return ::testing::AssertionSuccess();
}

int64_t LastSessionStart(Recorder& rec) {
  rec.Drive().CloseTray(true, 5);
  rec.Drive().Ready(0);
  TSessionInfo toc(&rec.Drive());
  EXPECT_TRUE(toc.ReadPage()) << rec.Drive().GetSenseDetails();
  return toc.LbaOfFirstTrackInLastSession();
}

int DiscStatusOf(Recorder& rec) {
  rec.Drive().CloseTray(true, 5);
  rec.Drive().Ready(0);
  TDiscInformation disc(&rec.Drive());
  EXPECT_TRUE(disc.ReadPage());
  return int(disc.DiscStatus());
}

fs::path Union(const std::vector<fs::path>& folders) {
  fs::path all = fenwix::test::MakeTempDir("union");
  for (const fs::path& f : folders) dvdtest::CopyFolder(f, all);
  return all;
}

}  // namespace enginetest
