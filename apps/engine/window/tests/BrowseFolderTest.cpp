#include "apps/engine/window/BrowseFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>

#include "apps/engine/window/tests/ModalCloser.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(TBrowseFolder, StartPathPreselectedAndCancelKeepsIt) {
  const auto root = fenwix::test::MakeTempDir("browse");
  std::filesystem::create_directories(root / "Data");
  const QString start = QString::fromStdString((root / "Data").string());
  TBrowseFolder bf;
  bf.Title = "Please select a folder to backup";
  bf.Caption = "Folder selection";
  bf.Path = start;
  QString shownTitle, shownDir;
  QStringList selected;
  RejectNextModal([&](QDialog& d) {
    auto& dialog = static_cast<QFileDialog&>(d);
    shownTitle = dialog.windowTitle();
    shownDir = dialog.directory().absolutePath();
    selected = dialog.selectedFiles();
  });
  EXPECT_FALSE(bf.Execute());
  EXPECT_EQ(bf.Path, start);
  EXPECT_EQ(shownTitle, "Folder selection");
  EXPECT_EQ(shownDir, QString::fromStdString(root.string()));
  EXPECT_TRUE(selected.contains(start));
  EXPECT_EQ(bf.Dialog(), nullptr);
}

}  // namespace
