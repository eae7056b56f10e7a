#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>

#include "apps/tuner/core/TemporaryFilesCleaner.h"
#include "apps/tuner/core/TunerDialogs.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::WriteFile;

struct FakeDialogs : ITunerDialogs {
  bool answer = true;
  std::vector<std::pair<TBoxKind, QString>> shown;
  bool MessageBox(const QString& text, const QString& caption, TBoxKind kind) override {
    EXPECT_EQ(caption, "Qel Kestory");
    shown.emplace_back(kind, text);
    return answer;
  }
};

struct Folders {
  fs::path temp = MakeTempDir("temp");
  fs::path outside = MakeTempDir("outside");
};

// The engine's leftovers beside look-alikes that must stay.
Folders MakeLeftovers() {
  Folders f;
  for (const char* name :
       {"Fenwix_a.cache", "Fenwix_a.cac00", "Fenwix_a.cac01", "Fenwix_a.cac03", "FENWIX_B.CACHE", "Fenwix_1.iso",
        "fenwix_2.ISO", "other.iso", "xFenwix_3.iso", "Fenwix.txt", "sub/Fenwix_s.iso", "Fenwix_x.iso/inner.iso"})
    WriteFile(f.temp / name, "data");
  ::chmod((f.temp / "fenwix_2.ISO").c_str(), 0444);
  for (const char* name : {"Fenwix_o.iso", "Fenwix_o.cache", "dir/keep"}) WriteFile(f.outside / name, "data");
  fs::create_directory_symlink(f.outside / "dir", f.temp / "Fenwix_dir.iso");
  fs::create_symlink(f.outside / "Fenwix_o.iso", f.temp / "Fenwix_link.iso");
  fs::create_symlink(f.outside / "Fenwix_o.cache", f.temp / "Fenwix_link.cache");
  return f;
}

std::unique_ptr<TFenwixSettings> SettingsWithTempFolder(const fs::path& folder) {
  auto settings = std::make_unique<TFenwixSettings>(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  settings->SetWe_AutoTemp(false);
  settings->SetWe_TempFolder(Q(folder));
  return settings;
}

std::set<std::string> Left(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.insert(entry.path().lexically_relative(dir).string());
  return names;
}

const std::set<std::string> kOutside = {"Fenwix_o.iso", "Fenwix_o.cache", "dir", "dir/keep"};

TEST(TemporaryFilesCleaner, CachesGoAtOnceAndImagesAfterYes) {
  const Folders f = MakeLeftovers();
  auto settings = SettingsWithTempFolder(f.temp);
  FakeDialogs dialogs;
  CleanTemporaryFiles(*settings, dialogs);

  const std::set<std::string> want = {
      "Fenwix_a.cac03",   "other.iso",    "xFenwix_3.iso",          "Fenwix.txt",    "sub",
      "sub/Fenwix_s.iso", "Fenwix_x.iso", "Fenwix_x.iso/inner.iso", "Fenwix_dir.iso"};
  EXPECT_EQ(Left(f.temp), want);
  EXPECT_EQ(Left(f.outside), kOutside);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].first, TBoxKind::Question);
  const QString dir = Q(f.temp) + "/";
  EXPECT_EQ(dialogs.shown[0].second, "The following image files will be deleted:\r\n" + dir + "Fenwix_1.iso\r\n" + dir +
                                         "Fenwix_link.iso\r\n" + dir + "fenwix_2.ISO\r\n\r\nAre you sure?");
  EXPECT_EQ(dialogs.shown[1], std::make_pair(TBoxKind::Information, QString("3 of 3 file(s) have been deleted.")));
}

TEST(TemporaryFilesCleaner, NoKeepsTheImagesAndNoImagesIsSaid) {
  const Folders f = MakeLeftovers();
  auto settings = SettingsWithTempFolder(f.temp);
  FakeDialogs dialogs;
  dialogs.answer = false;
  CleanTemporaryFiles(*settings, dialogs);
  EXPECT_TRUE(fs::exists(f.temp / "Fenwix_1.iso"));
  EXPECT_TRUE(fs::exists(f.temp / "fenwix_2.ISO"));
  EXPECT_FALSE(fs::exists(f.temp / "Fenwix_a.cache"));
  EXPECT_EQ(dialogs.shown.size(), 1u);

  const fs::path empty = MakeTempDir("empty");
  auto none = SettingsWithTempFolder(empty);
  dialogs.shown.clear();
  CleanTemporaryFiles(*none, dialogs);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0], std::make_pair(TBoxKind::Information, QString("No image files have been found.")));
}

TEST(TemporaryFilesCleaner, AnUnusableFolderIsReportedAndNothingGoes) {
  const Folders f = MakeLeftovers();
  auto settings = SettingsWithTempFolder(f.temp / "missing");
  FakeDialogs dialogs;
  CleanTemporaryFiles(*settings, dialogs);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0], std::make_pair(TBoxKind::Error, QString("Cannot access temporary folder.")));
  EXPECT_TRUE(fs::exists(f.temp / "Fenwix_a.cache"));
}

}  // namespace
