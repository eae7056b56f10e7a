/*
 * Checks the path between a project and a disc image in both directions. Going out, the project
 * kind and settings become TImageTree options, and entries are written to an ISO that xorriso,
 * isoinfo and 7z then read. Coming back, an ISO or a scanned tree fills a project again. The
 * fixture supplies dir, settings and project, and a test that needs a clean state makes another
 * project with NewProject(). Steps that later lines depend on use ASSERT, so a failed tool or
 * build ends the test there.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "image/tree/ImageStream.h"
#include "image/tree/ImageTree.h"
#include "tests/support/TestEnvironment.h"

using namespace projecttest;

namespace {

// The name is judged first by its last path component, so the dot in "/out.d/new" does not count
// as an extension, while ".ISO" is accepted in its own case. A path that already exists is left
// alone, and an empty one stays empty.
TEST(ProjectImageTree, IsoExtensionOnlyWhereNoneIsGiven) {
  const fs::path dir = fenwix::test::MakeTempDir("names");
  // These two must exist on disk: "folder" and "bare" have no extension either, and only their
  // existence sets them apart from "/out/new", which gains ".iso".
  fs::create_directory(dir / "folder");
  fenwix::test::WriteFile(dir / "bare", "x");
  const std::string d = dir.string();
  const struct {
    std::string in;
    std::string out;
  } cases[] = {{"/out/new.img", "/out/new.img"},
               {"/out/new", "/out/new.iso"},
               {"/out/new.ISO", "/out/new.ISO"},
               {"/out.d/new", "/out.d/new.iso"},
               {d + "/folder", d + "/folder"},
               {d + "/bare", d + "/bare"},
               {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(WithIsoExtension(QString::fromStdString(c.in)), QString::fromStdString(c.out)) << c.in;
}

class ProjectImage : public ProjectFixture {};

TEST_F(ProjectImage, TreeOptionsByKind) {
  // Joliet alone is switched on, so a kind that follows the settings shows false, true, false. The
  // two video kinds stand out because they replace that choice with their own file systems.
  settings.SetFs_IncludeJoliet(true);
  settings.SetFs_IncludeIso(false);
  settings.SetFs_IncludeUdf(false);
  settings.SetWe_CacheAllFiles(false);
  const struct {
    std::uint8_t kind;
    bool iso, joliet, udf;
    // Compared only in rows where UDF is on; in the others the value merely fills the column.
    TUDF_Revision rev;
    ECacheStrategy cache;
  } cases[] = {
      {PROJECT_KIND_DATA, false, true, false, UDF_102, cache_cond},
      {PROJECT_KIND_VIDEODVD, true, false, true, UDF_102, cache_cond},
      {PROJECT_KIND_VIDEOBLURAY, false, false, true, UDF_250, cache_cond},
      {PROJECT_KIND_CREATEISO, false, true, false, UDF_102, cache_none},
  };
  for (const auto& c : cases) {
    // A new project for each row keeps the options of one kind from carrying over into the next.
    project = NewProject();
    project->SetProjectMode(c.kind);
    TImageTree tree;
    project->InitImagetree(tree);
    EXPECT_EQ(tree.IncludeIso, c.iso) << int(c.kind);
    EXPECT_EQ(tree.IncludeJoliet, c.joliet) << int(c.kind);
    EXPECT_EQ(tree.IncludeUdf, c.udf) << int(c.kind);
    EXPECT_EQ(tree.IncludeCGMSInUDF, c.udf) << int(c.kind);
    if (c.udf) {
      EXPECT_EQ(tree.UDF_Rev(), c.rev) << int(c.kind);
    }
    EXPECT_EQ(tree.CacheStrategy(), c.cache) << int(c.kind);
  }
  // The project of the last row is reused. A setting changed after the project was made still has
  // to reach the next tree.
  settings.SetFs_IncludeUdf(true);
  project->SetProjectMode(PROJECT_KIND_DATA);
  TImageTree tree;
  project->InitImagetree(tree);
  EXPECT_TRUE(tree.IncludeUdf);
  EXPECT_EQ(tree.DupeFilePolicy(), FUP_ASK);
}

// A project with awkward names goes into an ISO image that outside readers list and
// extract as the project says, and that opens again as a kind-6 project.
TEST_F(ProjectImage, ProjectIntoIsoAndBack) {
  // Saved project lists are made of lines, so a newline inside a name would break an entry in two
  // if it were written as it is. The last two letters lie outside Latin-1.
  const std::string awkward = "tab\tbar|nl\n\u0416\u4e2d.txt";
  MakeFile(dir / "src/plain.txt", "plain");
  MakeFile(dir / "src" / awkward, "awkward");
  MakeFile(dir / "src/deep/d.txt", "deep");
  settings.SetFs_IncludeIso(true);
  settings.SetFs_IncludeJoliet(true);
  settings.SetFs_IncludeUdf(true);
  project->SetProjectMode(PROJECT_KIND_DATA);
  project->SetProjectName(QStringLiteral("PROJ"));
  // The backslash separates levels, so this makes two nested folders and returns the inner one.
  TManagerFolderEntry* music = project->RootDir().ForceFolderPath(QStringLiteral("M\u00fcsik\\sub"));
  ASSERT_TRUE(music->AddEntry(Q(dir / "src" / awkward), {}));
  ASSERT_TRUE(music->AddEntry(Q(dir / "src/plain.txt"), {}));
  ASSERT_TRUE(project->RootDir().AddEntry(Q(dir / "src/plain.txt"), {}));
  // File(0) is the copy of plain.txt just added to the root, as the earlier entries went into the
  // subfolder. The name is given without an extension and the source's ".txt" is kept, so the
  // image holds "renamed.txt".
  project->RootDir().File(0)->SetTargetName(QStringLiteral("renamed"));
  ASSERT_TRUE(project->RootDir().AddEntry(Q(dir / "src/deep"), {}));

  // Saved and loaded first: the image is made from what the file brought back.
  ASSERT_TRUE(project->SaveToFile(Q(dir / "p.fxc"), true));
  auto loaded = NewProject();
  ASSERT_TRUE(loaded->LoadFromFile(Q(dir / "p.fxc")));
  // Given without an extension on purpose: the build has to write "disc.iso", the name looked for
  // below.
  const QString image = Q(dir / "out/disc");
  QDir().mkpath(Q(dir / "out"));
  loaded->ISOImageInfos().SetPatchedFile(image);
  ASSERT_TRUE(loaded->ISOImageInfos().BuildPatchedISOFile());
  const QString iso = Q(dir / "out/disc.iso");
  ASSERT_TRUE(QFile::exists(iso));

  const std::string udfName = "/M\u00fcsik/sub/" + awkward;
  const auto xorriso =
      RunTool(QStringLiteral("xorriso"), {"-indev", iso, "-find", "/", "-type", "f"}, ToolOptions().MergeErr());
  ASSERT_EQ(xorriso.code, 0) << xorriso.out;
  // The quotes are part of what xorriso prints. The third pattern has no opening quote because the
  // folder above "sub" has a non-ASCII letter, whose printed form is not tested.
  for (const char* want : {"'/renamed.txt'", "'/deep/d.txt'", "/sub/plain.txt'"})
    EXPECT_NE(xorriso.out.find(want), std::string::npos) << want << "\n" << xorriso.out;
  // With -J the Joliet names are listed instead of the plain ISO 9660 ones.
  const auto isoinfo = RunTool(QStringLiteral("isoinfo"), {"-i", iso, "-J", "-f"}, ToolOptions().MergeErr());
  ASSERT_EQ(isoinfo.code, 0) << isoinfo.out;
  EXPECT_NE(isoinfo.out.find("/renamed.txt"), std::string::npos) << isoinfo.out;
  EXPECT_NE(isoinfo.out.find("/deep/d.txt"), std::string::npos) << isoinfo.out;

  // 7-Zip reads the UDF names, which carry every character.
  const fs::path out = dir / "x7";
  const auto seven = RunTool(QStringLiteral("7z"), {"x", "-y", "-o" + Q(out), iso}, ToolOptions().MergeErr());
  ASSERT_EQ(seven.code, 0) << seven.out;
  EXPECT_EQ(fenwix::test::ReadFile(out / "renamed.txt"), "plain");
  EXPECT_EQ(fenwix::test::ReadFile(out / "deep/d.txt"), "deep");
  // Joined as text because udfName starts with a slash: the path operator would take it as
  // absolute and drop the output folder.
  EXPECT_EQ(fenwix::test::ReadFile(fs::path(out.string() + udfName)), "awkward");

  // Opened as a project: kind 6, sources inside the image, named after its volume.
  auto opened = NewProject();
  ASSERT_TRUE(opened->LoadFromFile(iso));
  EXPECT_EQ(opened->ProjectMode(), PROJECT_KIND_BURNISO);
  EXPECT_EQ(opened->ISOImageInfos().OriginalFile(), iso);
  EXPECT_EQ(opened->ProjectName(), QStringLiteral("PROJ"));
  // Four files: the awkward one and plain.txt under "sub", renamed.txt in the root, and d.txt in
  // "deep".
  EXPECT_EQ(opened->RootDir().FileCount(true), 4);
  TManagerFileEntry* renamed = opened->RootDir().FindFile(QStringLiteral("renamed.txt"), true, false);
  ASSERT_TRUE(renamed);
  // A file inside an image has no path on disk, so its source is written as the image's path in
  // "iso<...>" followed by the path within it.
  EXPECT_EQ(renamed->OriginalPath(), "iso<" + iso + ">\\renamed.txt");
  EXPECT_TRUE(renamed->State().Has(Bs_FromISOImage));
  EXPECT_EQ(renamed->Size(), 5);

  // A kind-6 list naming the image opens the image.
  fenwix::test::WriteFile(dir / "burn.fxc", ";type=6\r\n;writedevice=F\r\n;isoimagefile=" + iso.toStdString() + "\r\n");
  auto burn = NewProject();
  ASSERT_TRUE(burn->LoadFromFile(Q(dir / "burn.fxc")));
  EXPECT_EQ(burn->FDefaultWriter, 'F');
  EXPECT_EQ(burn->RootDir().FileCount(true), 4);
  EXPECT_EQ(burn->ISOImageInfos().OriginalFile(), iso);
}

TEST_F(ProjectImage, FailedImageReadLeavesTheProjectAbleToOpenAnother) {
  // ISO 9660 descriptors start at sector 16, byte 32768. With 65536 bytes the file reaches past
  // that point, so it is refused for its content and not for being too short.
  fenwix::test::WriteFile(dir / "bad.iso", std::string(std::size_t{64} * 1024, 'x'));
  EXPECT_FALSE(project->LoadFromFile(Q(dir / "bad.iso")));
  // The failed load must not leave the bad image recorded as the source, while the error text has
  // to remain for the caller.
  EXPECT_TRUE(project->ISOImageInfos().OriginalFile().isEmpty());
  EXPECT_FALSE(project->LastError().isEmpty());

  MakeFile(dir / "src/a.txt", "a");
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = true;
  tree.ScanList({Q(dir / "src")}, false, false);
  SetVolumeLabel(tree.Volume(), QStringLiteral("GOOD"));
  // The structures have to be built before the stream is made, and both are given the same cache
  // path.
  ASSERT_TRUE(tree.BuildStructures(Q(dir / "good.cache"), true));
  {
    TImageStream stream(tree, Q(dir / "good.cache"));
    QFile out(Q(dir / "good.iso"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    std::vector<char> buffer(std::size_t{2048} * 16);
    // Reads up to 16 sectors of 2048 bytes at a time and stops at zero or a negative result. Only
    // n bytes are written, since a read may fill less than the buffer. Leaving the block closes
    // the output file, so everything is on disk before the load below.
    for (std::int64_t n; (n = stream.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()))) > 0;)
      out.write(buffer.data(), n);
  }
  ASSERT_TRUE(project->LoadFromFile(Q(dir / "good.iso")));
  EXPECT_EQ(project->RootDir().FileCount(true), 1);
  EXPECT_EQ(project->ProjectName(), QStringLiteral("GOOD"));
}

TEST_F(ProjectImage, ImportedSessionsAreRemoved) {
  MakeFile(dir / "src/a/b.txt", "b");
  MakeFile(dir / "new.txt", "n");
  TImageTree tree;
  tree.ScanList({Q(dir / "src")}, false, false);
  project->SetProjectMode(PROJECT_KIND_MULTISESSION);
  // Every entry taken from the tree gets this state, which is what later tells imported files from
  // the one added by hand.
  ASSERT_TRUE(project->GetFsFromImageTree(tree, {Bs_FromPreviousSessions}));
  project->RootDir().AddEntry(Q(dir / "new.txt"), {});
  EXPECT_EQ(project->ImportedFileSize(), 1);
  QStringList lines;
  // The list holds only new.txt: files from earlier sessions are left out.
  project->RootDir().BuildFileList(lines, nullptr, false);
  EXPECT_EQ(lines, QStringList{Q(dir / "new.txt")});
  project->RemoveImportedSessions();
  // Only the imported entry goes; new.txt stays.
  EXPECT_EQ(project->RootDir().FileCount(true), 1);
  EXPECT_EQ(project->ImportedFileSize(), 0);
}

}  // namespace
