// Tarvex without a screen writes a folder (the answer file's Folder=) to a blank disc
// in a virtual recorder: 7-Zip and isoinfo find on the disc every file and empty
// folder the project shows for that folder, under its Joliet name.
#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/log/MainLogLocation.h"
#include "foundation/settings/FenwixSettings.h"
#include "image/iso/IsoNames.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A folder with the awkward entries: names Joliet cannot hold, a name that is not
// UTF-8, empty folders, links of each kind, a pipe and a hidden file.
fs::path MakeFolder() {
  fs::path src = fenwix::test::MakeTempDir("folder") / "Cards";
  for (const char* name :
       {"plain.txt", "back\\slash.txt", "what?*.txt", "a;b:c\".txt", "caf\xE9.txt", "sub/x.txt", ".hidden.txt"})
    fenwix::test::WriteFile(src / name, std::string("data of ") + name);
  fs::create_directories(src / "empty");
  fs::create_directories(src / "sub/empty too");
  EXPECT_EQ(::mkfifo((src / "fifo").c_str(), 0600), 0);
  fs::create_symlink("plain.txt", src / "link-file");
  fs::create_symlink("sub", src / "link-folder");
  fs::create_symlink("missing", src / "dangling");
  return src;
}

// What the project shows: files and folders by media path, "/"-separated, folders
// ending in "/", each name as Joliet writes it.
QStringList ShownEntries(const fs::path& folder) {
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  TFenwixProject project(settings);
  project.SetProjectMode(PROJECT_KIND_DATA);
  EXPECT_TRUE(project.RootDir().AddEntry(Q(folder), {}));
  const auto joliet = [](const TManagerBaseEntry& e) {
    QStringList parts;
    for (const TManagerBaseEntry* at = &e; at->Parent(); at = at->Parent())
      parts.prepend(ReplaceJolietReserved(at->TargetName()));
    return parts.join('/');
  };
  QStringList out;
  QList<TManagerFolderEntry*> folders;
  project.RootDir().GetAllFolders(folders);
  for (const TManagerFolderEntry* d : folders) out << joliet(*d) + '/';
  QList<TManagerFileEntry*> files;
  project.RootDir().GetAllFiles(files, true);
  for (const TManagerFileEntry* f : files) out << joliet(*f);
  out.sort();
  return out;
}

// isoinfo -J -f: one "/"-rooted path a line, files with their ";1"; a character it
// cannot show it prints as "_".
QStringList IsoinfoPaths(const fs::path& image) {
  const auto r = fenwix::test::RunTool({"isoinfo", "-J", "-f", "-i", image.string()},
                                       fenwix::test::ToolOptions().Env("LC_ALL", "C.UTF-8"));
  EXPECT_EQ(r.code, 0) << r.err;
  QStringList out;
  for (QString line : QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts)) {
    if (line.endsWith(QLatin1String(";1"))) line.chop(2);
    out << line.mid(1);
  }
  out.sort();
  return out;
}

// 7z l -slt: "Path = " then "Folder = +" for folders.
QStringList SevenZipEntries(const fs::path& image) {
  const auto r = fenwix::test::RunTool({"7z", "l", "-slt", "-tiso", "-sccUTF-8", image.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  QStringList out;
  QString path;
  bool listing = false;
  for (const QString& line : QString::fromUtf8(r.out).split('\n')) {
    if (line.startsWith(QLatin1String("----------"))) listing = true;
    if (!listing) continue;
    if (line.startsWith(QLatin1String("Path = "))) path = line.mid(7);
    if (line.startsWith(QLatin1String("Folder = "))) out << path + (line.endsWith('+') ? "/" : "");
  }
  out.sort();
  return out;
}

TEST(FolderRunEntries, DiscHoldsEveryEntryTheProjectShows) {
  const fs::path src = MakeFolder();
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  settings.SetGen_DoNotCloseOnCompletion(false);
  settings.SetFs_IncludeJoliet(true);
  settings.SetFs_IncludeHidden(false);
  ASSERT_TRUE(settings.Save());
  const QStringList shown = ShownEntries(src);
  // Four folders (two of them empty) and seven files, the link to a file among them.
  ASSERT_EQ(shown.size(), 11) << shown.join('\n').toStdString();

  const fs::path drive = fenwix::test::MakeTempDir("drive") / "rec";
  vrec::CreateVirtualDrive(drive.string(), "dvdrw");
  vrec::InsertMedium(drive.string(), "dvd+r");
  setenv("FENWIX_VIRTUAL_DRIVES", drive.c_str(), 1);
  // The later tests of this program find only their own drives.
  const auto forget = qScopeGuard([] { unsetenv("FENWIX_VIRTUAL_DRIVES"); });
  fenwix::platform::DriveLetterTable table;
  const auto letter = table.FindByPath(drive.string());
  ASSERT_TRUE(letter);
  const fs::path answers = fenwix::test::MakeTempDir("answers") / "answers.txt";
  fenwix::test::WriteFile(answers, "Folder=" + src.string() + "\nWriter=" + std::string(1, letter->letter) +
                                       "\nVolumeName=CARDS\nAudioCd=No\n");
  const auto run = fenwix::test::RunTool({FENWIX_TARVEX, "-answers=" + answers.string()},
                                         fenwix::test::ToolOptions().Env("QT_QPA_PLATFORM", "offscreen").MergeErr());
  ASSERT_EQ(run.code, 0) << run.out;
  // What was left out is named in the run's log.
  QFile logFile(MainLogFileName());
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(logFile.readAll());
  for (const char* line : {"Files not added: fifo (", "Files not added: dangling (Link to a missing file)",
                           "/link-folder (Link to a folder not followed)",
                           "Files not added: .hidden.txt (Hidden file skipped regarding settings)"})
    EXPECT_TRUE(log.contains(QLatin1String(line))) << line;

  const fs::path image = fenwix::test::MakeTempDir("disc") / "disc.iso";
  vrec::ExportMedium(drive.string(), image.string(), false);
  EXPECT_EQ(SevenZipEntries(image).join('\n').toStdString(), shown.join('\n').toStdString());
  // isoinfo lists folders without a mark: the same paths without their trailing "/".
  QStringList plain;
  for (const QString& e : shown) plain << QString(e.endsWith('/') ? e.chopped(1) : e).replace(QChar(0xFFFD), '_');
  plain.sort();
  EXPECT_EQ(IsoinfoPaths(image).join('\n').toStdString(), plain.join('\n').toStdString());
}

}  // namespace
