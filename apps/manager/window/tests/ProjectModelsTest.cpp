/*
 * Checks the folder tree model and the file list model of the Manager window against a project
 * filled from real files on disk. The fixture builds that project before each test, and the tests
 * lay one or both models over it. Some changes are made on the project directly, to see what the
 * models then show, and others go through setData, which passes a new name to the fixture's rename
 * callback. That callback records each name and can refuse it, so the tests see both what the
 * models ask for and what they do with a refusal.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QMimeData>

#include "apps/manager/core/FileListColumns.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/window/ProjectEntryItem.h"
#include "apps/manager/window/ProjectFileListModel.h"
#include "apps/manager/window/ProjectFolderModel.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/SizeText.h"
#include "tests/support/TestEnvironment.h"

namespace {

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// disc/ (a.txt 3000 bytes, pics/ (one.jpg), empty/), top.txt
class ProjectModels : public ::testing::Test {
 protected:
  ProjectModels() : settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")), project(settings) {
    dir = fenwix::test::MakeTempDir("models");
    fenwix::test::WriteFile(dir / "disc/a.txt", std::string(3000, 'a'));
    fenwix::test::WriteFile(dir / "disc/pics/one.jpg", std::string(500, 'j'));
    std::filesystem::create_directories(dir / "disc/empty");
    fenwix::test::WriteFile(dir / "top.txt", "top");
    project.SetProjectMode(PROJECT_KIND_DATA);
    project.RootDir().AddFileList({Q(dir / "disc"), Q(dir / "top.txt")});
    // Null when the folder was not added, which is why tests that go into it assert it first.
    disc = project.RootDir().FindFolder(QStringLiteral("disc"), true, false);
  }

  // Renames as the controller does, refusing the name "refused".
  TRenameEntry Rename() {
    return [this](TManagerBaseEntry& entry, const QString& name) {
      // Recorded before the refusal, so renames also shows attempts that failed. Returning false
      // tells the model that the entry keeps its old name.
      renames << name;
      if (name == QStringLiteral("refused")) return false;
      entry.SetTargetName(name);
      return true;
    };
  }

  std::filesystem::path dir;
  // Must stay above project, which is constructed from it: members are initialised in the order of
  // their declaration.
  TFenwixSettings settings;
  TFenwixProject project;
  TManagerFolderEntry* disc = nullptr;
  QStringList renames;
};

}  // namespace

TEST_F(ProjectModels, FolderTreeHoldsTheRootAndFoldersOnly) {
  ASSERT_TRUE(disc);
  TProjectFolderModel model(project, Rename());
  // Checks the model's consistency now and again on its signals, and aborts the run on a
  // violation. Declared after the model so that it is gone first.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model.rowCount(), 1);
  const QModelIndex root = model.index(0, 0);
  EXPECT_EQ(root.data().toString(), QStringLiteral("New project"));
  project.SetProjectName(QStringLiteral("HOLIDAY"));
  // The same index gives the new name without a reload, as the text is read from the project on
  // demand.
  EXPECT_EQ(root.data().toString(), QStringLiteral("HOLIDAY"));
  ASSERT_EQ(model.rowCount(root), 1) << "top.txt is not a folder";
  const QModelIndex discIndex = model.index(0, 0, root);
  EXPECT_EQ(model.FolderAt(discIndex), disc);
  // Counts pics and empty; a.txt is left out.
  EXPECT_EQ(model.rowCount(discIndex), 2);
  const QModelIndex empty = model.IndexOf(disc->FindFolder(QStringLiteral("empty"), true, false));
  EXPECT_EQ(empty.parent(), discIndex);
  EXPECT_EQ(model.rowCount(empty), 0);

  // A folder added later shows after a reload, the tester watching the reset.
  disc->NewFolder(QStringLiteral("later"));
  model.Reload();
  // The reset makes older indexes invalid, so root and disc are fetched anew. The three are pics,
  // empty and later.
  EXPECT_EQ(model.rowCount(model.index(0, 0, model.index(0, 0))), 3);
}

TEST_F(ProjectModels, FileListShowsFoldersThenFilesInEightColumns) {
  ASSERT_TRUE(disc);
  TProjectFileListModel model(project, Rename());
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.ShowFolder(disc);
  ASSERT_EQ(model.columnCount(), FLC_Count);
  ASSERT_EQ(model.rowCount(), 3);
  const auto text = [&](int row, int column) { return model.index(row, column).data().toString(); };
  EXPECT_EQ(model.headerData(FLC_SizeConverted, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Size converted"));
  // The order of the two folders is not taken for granted: pics may be in row 0 or 1, and its
  // number must be the row plus one. The file comes after both, in row 2.
  const int pics = text(0, FLC_Name) == QStringLiteral("pics") ? 0 : 1;
  EXPECT_EQ(text(pics, FLC_Number), QString::number(pics + 1));
  EXPECT_EQ(text(pics, FLC_Type), QStringLiteral("File folder"));
  EXPECT_EQ(text(pics, FLC_Size), FormatByteSize(500)) << "a folder shows its total size";
  EXPECT_TRUE(text(pics, FLC_Duration).isEmpty());
  EXPECT_TRUE(text(pics, FLC_SizeConverted).isEmpty());
  EXPECT_EQ(text(2, FLC_Number), QStringLiteral("3"));
  EXPECT_EQ(text(2, FLC_Name), QStringLiteral("a.txt"));
  EXPECT_EQ(text(2, FLC_Size), FormatByteSize(3000));
  EXPECT_FALSE(text(2, FLC_Type).isEmpty());
  EXPECT_FALSE(text(2, FLC_DateModified).isEmpty());

  TManagerFileEntry* file = disc->FindFile(QStringLiteral("a.txt"), true, false);
  file->SetDuration(75'500'000);  // 1 min 15.5 s
  // The duration is in microseconds: 75,500,000 are 75.5 seconds, and the half second is cut off,
  // not rounded up to 00:01:16.
  EXPECT_EQ(text(2, FLC_Duration), QStringLiteral("00:01:15"));
  EXPECT_EQ(model.EntryAt(model.index(2, 0)), file);
  EXPECT_EQ(model.IndexOf(file, FLC_Name), model.index(2, FLC_Name));

  // A null folder stands for the project's root, which holds disc and top.txt.
  model.ShowFolder(nullptr);
  EXPECT_EQ(model.Folder(), &project.RootDir());
  EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(ProjectModels, NamesAreEditedThroughTheModelsAndReadOnlyEntriesStayGrey) {
  ASSERT_TRUE(disc);
  TProjectFileListModel files(project, Rename());
  QAbstractItemModelTester tester(&files, QAbstractItemModelTester::FailureReportingMode::Fatal);
  files.ShowFolder(disc);
  TManagerFileEntry* a = disc->FindFile(QStringLiteral("a.txt"), true, false);
  const QModelIndex name = files.IndexOf(a, FLC_Name);
  EXPECT_TRUE(files.flags(name) & Qt::ItemIsEditable);
  EXPECT_FALSE(files.flags(files.IndexOf(a, FLC_Size)) & Qt::ItemIsEditable) << "only the name column";
  EXPECT_FALSE(files.setData(files.IndexOf(a, FLC_Size), QStringLiteral("x"), Qt::EditRole));
  EXPECT_FALSE(files.setData(name, QString(), Qt::EditRole)) << "an empty name is not offered";
  EXPECT_FALSE(files.setData(name, QStringLiteral("refused"), Qt::EditRole));
  EXPECT_EQ(name.data().toString(), QStringLiteral("a.txt"));
  EXPECT_TRUE(files.setData(name, QStringLiteral("b.txt"), Qt::EditRole));
  EXPECT_EQ(name.data().toString(), QStringLiteral("b.txt"));
  // The empty name and the edit in the size column are missing here, so the model turned them down
  // without calling the rename callback.
  EXPECT_EQ(renames, (QStringList{"refused", "b.txt"}));

  TProjectFolderModel folders(project, Rename());
  QAbstractItemModelTester folderTester(&folders, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_TRUE(folders.setData(folders.IndexOf(disc), QStringLiteral("DISC2"), Qt::EditRole));
  EXPECT_EQ(disc->TargetName(), QStringLiteral("DISC2"));

  // Either state alone must lock an entry: a and disc get the first, the first subfolder the
  // second.
  for (TManagerBaseEntry* entry : std::initializer_list<TManagerBaseEntry*>{a, disc}) entry->SetState({BS_ReadOnly});
  disc->Folder(0)->SetState({Bs_FromPreviousSessions});
  files.ShowFolder(disc);
  for (const QModelIndex& index :
       {files.IndexOf(a, FLC_Name), files.IndexOf(disc->Folder(0), FLC_Name), folders.IndexOf(disc)}) {
    EXPECT_FALSE(index.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(index.flags() & Qt::ItemIsDragEnabled);
    // A locked entry cannot be renamed or dragged away, but it still takes drops.
    EXPECT_TRUE(index.flags() & Qt::ItemIsDropEnabled);
    EXPECT_EQ(index.data(Qt::ForegroundRole).value<QColor>(), QColor(0x3B, 0x3B, 0x3B));
  }
  // Row 1 is the subfolder that was not marked; an invalid value leaves the colour to the view.
  EXPECT_FALSE(files.index(1, FLC_Name).data(Qt::ForegroundRole).isValid()) << "the other folder is drawn as usual";
}

TEST_F(ProjectModels, AnAudioCdNumbersItsTracksAsShown) {
  // Leaves only files in the root: top.txt and the second one added below. disc must not be used
  // after this.
  project.RootDir().RemoveEntry(disc);
  fenwix::test::WriteFile(dir / "second.txt", "2");
  project.RootDir().AddFileList({Q(dir / "second.txt")});
  project.SetProjectMode(PROJECT_KIND_AUDIOCD);
  TProjectFileListModel model(project, Rename());
  model.ShowFolder(nullptr);
  ASSERT_EQ(model.rowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(model.index(row, FLC_Number).data().toString(), QString::number(row + 1));
    // Tracks count from 0 and the number column from 1, so the first row shows "1" and holds track
    // 0.
    EXPECT_EQ(static_cast<TManagerFileEntry*>(model.EntryAt(model.index(row, 0)))->AudioCDTrack(), row);
  }
}

TEST_F(ProjectModels, DraggedEntriesCarryTheProjectFormat) {
  TProjectFileListModel model(project, Rename());
  model.ShowFolder(disc);
  // The caller owns the returned object. Rows 0 and 2 are a folder and a file, so both sorts
  // travel together.
  std::unique_ptr<QMimeData> data(model.mimeData({model.index(0, 0), model.index(2, 0)}));
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->hasFormat(QString::fromLatin1(kProjectEntriesMimeType)));
  EXPECT_FALSE(data->hasUrls()) << "a move inside the project, not files for other programs";
  EXPECT_EQ(model.mimeData({}), nullptr);
  // Lists of URLs are still accepted from outside, although the model's own drags carry none.
  EXPECT_TRUE(model.mimeTypes().contains(QStringLiteral("text/uri-list")));
}
