// What a disk folder becomes in the project: every entry is added or listed in
// SkippedFiles with its reason, and what was added survives a save and a load.
#include <gtest/gtest.h>

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "foundation/log/Log.h"

using namespace projecttest;

namespace {

// Media paths of every file and folder ("\" ends a folder's).
QStringList Entries(const TFenwixProject& p) {
  QStringList out;
  QList<TManagerFolderEntry*> folders;
  p.RootDir().GetAllFolders(folders);
  for (const TManagerFolderEntry* d : folders) out << d->MediaPath();
  QList<TManagerFileEntry*> files;
  p.RootDir().GetAllFiles(files, true);
  for (const TManagerFileEntry* f : files) out << f->MediaPath();
  out.sort();
  return out;
}

// The skipped line naming an entry of src (by its path or its name alone), or empty.
QString SkipLineOf(const TFenwixProject& p, const QString& name) {
  for (const QString& line : p.SkippedFiles)
    if (line.startsWith(name + " (") || line.contains("/" + name + " (")) return line;
  return {};
}

class ProjectTreeEntries : public ProjectFixture {
 protected:
  // Everything a folder on disk can hold.
  fs::path MakeSource() {
    fs::path src = dir / "src";
    MakeFile(src / "plain.txt", "plain");
    MakeFile(src / "back\\slash.txt", "backslash");
    MakeFile(src / "caf\xE9.txt", "latin-1 name");
    MakeFile(src / "sub/inner.txt", "inner");
    fs::create_directories(src / "empty");
    EXPECT_EQ(::mkfifo((src / "fifo").c_str(), 0600), 0);
    fs::create_symlink("plain.txt", src / "link-file");
    fs::create_symlink("sub", src / "link-folder");
    fs::create_symlink("missing.txt", src / "dangling");
    fs::create_symlink("fifo", src / "link-fifo");
    MakeFile(dir / "outside.txt", "outside");
    fs::create_symlink(dir / "outside.txt", src / "link-outside");
    return src;
  }
};

TEST_F(ProjectTreeEntries, EveryEntryIsAddedOrListedWithItsReason) {
  const fs::path src = MakeSource();
  for (const bool includeSystem : {false, true}) {
    SCOPED_TRACE(includeSystem);
    TCustomLog log;
    log.Start();
    settings.SetFs_IncludeSystem(includeSystem);
    project = NewProject();
    project->SetProjectMode(PROJECT_KIND_DATA);
    ASSERT_TRUE(project->RootDir().AddEntry(Q(src), {}));
    const QString latin = QStringLiteral("src\\caf\uFFFD.txt");
    EXPECT_EQ(Entries(*project),
              QStringList({"src\\", "src\\back\\slash.txt", latin, "src\\empty\\", "src\\link-file",
                           "src\\link-outside", "src\\plain.txt", "src\\sub\\", "src\\sub\\inner.txt"}));
    // Only the link whose file lies outside the chosen folder is said.
    QStringList linkLines;
    for (const TLogRecord& r : log.LogEvents().LockList())
      if (r.localised.contains("is a link to")) linkLines << r.localised;
    EXPECT_EQ(linkLines,
              QStringList{QStringLiteral("\"%1\" is a link to \"%2\", outside the chosen folders: the file it "
                                         "leads to is written")
                              .arg(Q(src / "link-outside"), Q(fs::canonical(dir / "outside.txt")))});
    const QString special =
        includeSystem ? "Pipe, socket or device: no disc can hold it" : "System file skipped regarding settings";
    const struct {
      const char* name;
      QString reason;
    } skipped[] = {{"fifo", special},
                   {"link-fifo", special},
                   {"dangling", "Link to a missing file"},
                   {"link-folder", "Link to a folder not followed"}};
    for (const auto& s : skipped)
      EXPECT_TRUE(SkipLineOf(*project, s.name).endsWith("(" + s.reason + ")"))
          << s.name << ": " << project->SkippedFiles.join('\n').toStdString();
    EXPECT_EQ(project->SkippedFiles.size(), 4) << project->SkippedFiles.join('\n').toStdString();
    // The name that is not UTF-8 still leads to its file.
    const TManagerFileEntry* f = project->RootDir().Folder(0)->FindFile(QStringLiteral("caf\uFFFD.txt"), true, false);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->NativeSourcePath(), QByteArray::fromStdString((src / "caf\xE9.txt").string()));
  }
}

TEST_F(ProjectTreeEntries, SavedTreeLoadsBackOrListsWhatCannot) {
  const fs::path src = MakeSource();
  MakeFile(dir / "card1/photos/a.jpg", "a", 0);
  MakeFile(dir / "card2/photos/b.jpg", "b", 100);
  project->SetProjectMode(PROJECT_KIND_DATA);
  project->RootDir().AddFileList({Q(src), Q(dir / "card1/photos"), Q(dir / "card2/photos")});
  // The second card's folder clashes: it is kept under the name "keep both" gives.
  EXPECT_TRUE(
      project->SkippedFiles.contains(QStringLiteral("\"photos\" (already in the project; added as \"photos_1\")")))
      << project->SkippedFiles.join('\n').toStdString();
  const QStringList saved = Entries(*project);
  EXPECT_TRUE(saved.contains("photos_1\\b.jpg") && saved.contains("photos\\a.jpg")) << saved.join(' ').toStdString();

  for (const bool handOff : {false, true}) {
    SCOPED_TRACE(handOff);
    const QString file = Q(dir / (handOff ? "~fxc_fl.tmp" : "p.fxc"));
    ASSERT_TRUE(project->SaveToFile(file, handOff));
    auto loaded = NewProject();
    ASSERT_TRUE(loaded->LoadFromFile(file));
    // A name that is not UTF-8 has no text that leads back to it: only it is lost, and
    // listed.
    QStringList expected = saved;
    expected.removeAll(QStringLiteral("src\\caf\uFFFD.txt"));
    EXPECT_EQ(Entries(*loaded), expected);
    ASSERT_EQ(loaded->SkippedFiles.size(), 1) << loaded->SkippedFiles.join('\n').toStdString();
    EXPECT_TRUE(loaded->SkippedFiles[0].contains(QStringLiteral("caf\uFFFD.txt\" is no longer available")));
  }
}

TEST_F(ProjectTreeEntries, RefusedLinesLeaveNoFoldersBehind) {
  MakeFile(dir / "x.txt", "x");
  project->SetProjectMode(PROJECT_KIND_DATA);
  project->RootDir().AddFileList(
      {Q(dir / "gone.txt") + "\tA\\B\\", Q(dir / "x.txt") + "\tA\\", Q(dir / "gone.txt") + "\tC\\D\\", "\tE\\F\\"});
  // E\F\ is an empty folder's own line.
  EXPECT_EQ(Entries(*project), QStringList({"A\\", "A\\x.txt", "E\\", "E\\F\\"}));
  EXPECT_EQ(project->SkippedFiles.size(), 2);
}

TEST_F(ProjectTreeEntries, LookupsFollowRenamesMovesAndRemovals) {
  MakeFile(dir / "a.txt", "a");
  MakeFile(dir / "b.txt", "b");
  project->SetProjectMode(PROJECT_KIND_DATA);
  TManagerFolderEntry& root = project->RootDir();
  TManagerFolderEntry* sub = root.ForceFolderPath(QStringLiteral("Sub"));
  auto* a = root.AddEntry(Q(dir / "a.txt"), {});
  auto* b = root.AddEntry(Q(dir / "b.txt"), {});
  ASSERT_TRUE(a && b);
  a->SetTargetName(QStringLiteral("c"));
  EXPECT_EQ(root.FindFile(QStringLiteral("C.TXT"), true, false), a);
  EXPECT_FALSE(root.FindFile(QStringLiteral("a.txt"), true, false));
  // The index answers as the lists do: a sibling's name is refused.
  b->SetTargetName(QStringLiteral("c"));
  EXPECT_EQ(b->TargetName(), QStringLiteral("b.txt"));
  project->MoveEntries(a, sub);
  EXPECT_FALSE(root.FindFile(QStringLiteral("c.txt"), true, false));
  EXPECT_EQ(sub->FindFile(QStringLiteral("c.txt"), true, false), a);
  EXPECT_EQ(root.FindFile(QStringLiteral("c.txt"), true, true), a);
  sub->SetTargetName(QStringLiteral("Renamed"));
  EXPECT_EQ(root.FindFolder(QStringLiteral("renamed"), true, false), sub);
  EXPECT_EQ(root.ForceFolderPath(QStringLiteral("SUB")), sub);
  auto removed = root.RemoveEntry(b);
  EXPECT_FALSE(root.FindFile(QStringLiteral("b.txt"), true, false));
  // The same name again is no clash.
  EXPECT_TRUE(root.AddEntry(Q(dir / "b.txt"), {}));
  EXPECT_TRUE(project->SkippedFiles.isEmpty());
}

// A scanned folder's files hold their paths through their folder: moving a file, giving
// the folder another source path or the file another name leaves every file leading to
// the source it was added from.
TEST_F(ProjectTreeEntries, ScannedFilesKeepTheirSourcesThroughChanges) {
  MakeFile(dir / "src/one.txt", "1");
  MakeFile(dir / "src/two.txt", "2");
  MakeFile(dir / "src/three.txt", "3");
  MakeFile(dir / "src/inner/four.txt", "4");
  project->SetProjectMode(PROJECT_KIND_DATA);
  TManagerFolderEntry& root = project->RootDir();
  auto* src = static_cast<TManagerFolderEntry*>(root.AddEntry(Q(dir / "src"), {}));
  ASSERT_NE(src, nullptr);
  const auto file = [&](const char* name) { return src->FindFile(QString::fromLatin1(name), true, true); };
  TManagerFileEntry *one = file("one.txt"), *two = file("two.txt"), *three = file("three.txt"),
                    *four = file("four.txt");
  ASSERT_TRUE(one && two && three && four);
  EXPECT_EQ(four->OriginalPath(), Q(dir / "src/inner/four.txt"));
  project->MoveEntries(one, root.ForceFolderPath(QStringLiteral("Elsewhere")));
  src->SetOriginalPath(Q(dir / "other"));
  three->SetJolietName(QStringLiteral("drei.txt"));
  const struct {
    const TManagerFileEntry* entry;
    const char* source;
  } rows[] = {{one, "src/one.txt"}, {two, "src/two.txt"}, {three, "src/three.txt"}, {four, "src/inner/four.txt"}};
  for (const auto& r : rows) EXPECT_EQ(r.entry->OriginalPath(), Q(dir / r.source)) << r.source;
  EXPECT_TRUE(project->SkippedFiles.isEmpty());
}

}  // namespace

namespace {

// The system's own folders and files are listed with their reason and not scanned:
// their files are made as they are read, and some reads never end.
TEST_F(ProjectTreeEntries, SystemFoldersAreListedNotScanned) {
  project->SetProjectMode(PROJECT_KIND_DATA);
  for (const QString& path : {QStringLiteral("/proc"), QStringLiteral("/proc/version")})
    EXPECT_EQ(project->RootDir().AddEntry(path, {}), nullptr) << path.toStdString();
  EXPECT_EQ(project->SkippedFiles,
            (QStringList{"/proc (Made by the running system as it is read: no disc can hold it)",
                         "/proc/version (Made by the running system as it is read: no disc can hold it)"}));
  EXPECT_EQ(project->RootDir().FolderCount(true), 0);
  EXPECT_EQ(project->RootDir().FileCount(true), 0);
}

}  // namespace
