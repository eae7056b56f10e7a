#include <gtest/gtest.h>

#include <QFile>
#include <chrono>

#include "apps/manager/project/ProjectFileText.h"
#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace projecttest;

namespace {

TEST(ProjectFileText, FieldEscapingRoundTrips) {
  const struct {
    const char* plain;
    const char* written;
  } cases[] = {
      {"a\tb", "a%09b"},
      {"a|b", "a%7Cb"},
      {"a\nb\r", "a%0Ab%0D"},
      {"100%.txt", "100%.txt"},
      {"%09", "%2509"},
      {"%7c", "%257c"},
      {"%%09", "%%2509"},
      {"%\t", "%%09"},
      {"%2", "%2"},
      {"x%25y", "x%2525y"},
      {"My%20File", "My%20File"},
      {"", ""},
      // Blanks at either end are coded; a name's own code next to them is escaped.
      {" a ", "%20a%20"},
      {"  ", "%20%20"},
      {"\ta b\t", "%09a b%09"},
      {"\u00a0x\u3000", "%A0x%u3000"},
      {"%20x%20", "%2520x%2520"},
      {"x %20", "x %2520"},
      {"x%20 ", "x%2520%20"},
      {"%u3000 ", "%25u3000%20"},
      {" %", "%20%"},
      {"%2 ", "%2%20"},
  };
  for (const auto& c : cases) {
    const QString plain = QString::fromUtf8(c.plain);
    EXPECT_EQ(EscapeListField(plain), QString::fromUtf8(c.written)) << c.plain;
    EXPECT_EQ(UnescapeListField(EscapeListField(plain)), plain) << c.plain;
  }
}

TEST(ProjectFileText, ListsOfTheOlderFormReadAsBefore) {
  // A code for a blank inside a name was the name's own text; plain blanks around the
  // fields of a hand-edited line are not part of the names.
  EXPECT_EQ(UnescapeListField(QStringLiteral("a%20b%A0c")), QStringLiteral("a%20b%A0c"));
  const auto line = ParseFileListLine(QStringLiteral(" /src/a%20b.txt \t Folder%20x\\ \t name.txt | 2"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Source, QStringLiteral("/src/a%20b.txt"));
  EXPECT_EQ(line->Folder, QStringLiteral("Folder%20x\\"));
  EXPECT_EQ(line->TargetName, QStringLiteral("name.txt"));
  EXPECT_EQ(line->StreamIndex, 2);
  const auto coded = ParseFileListLine(QStringLiteral("/src/trail.txt%20\t%20lead\\\t%20both%20"));
  ASSERT_TRUE(coded);
  EXPECT_EQ(coded->Source, QStringLiteral("/src/trail.txt "));
  EXPECT_EQ(coded->Folder, QStringLiteral(" lead\\"));
  EXPECT_EQ(coded->TargetName, QStringLiteral(" both "));
}

TEST(ProjectFileText, CodePagesAndMarks) {
  // Windows-1252 when every character fits, else UTF-8 with its mark.
  EXPECT_EQ(EncodeProjectFileText({QStringLiteral("caf\u00e9 \u20ac")}), QByteArray("caf\xe9 \x80\r\n"));
  EXPECT_EQ(EncodeProjectFileText({QStringLiteral("\u0416")}), QByteArray("\xEF\xBB\xBF\xD0\x96\r\n"));
  const struct {
    QByteArray bytes;
    QStringList lines;
  } cases[] = {
      {"caf\xe9\r\nx\ry\n\x80\x81", {QStringLiteral("caf\u00e9"), "x", "y", QStringLiteral("\u20ac\u0081")}},
      {"\xEF\xBB\xBF\xD0\x96\r\n", {QStringLiteral("\u0416")}},
      {QByteArray("\xFF\xFE\x16\x04\n\0", 6), {QStringLiteral("\u0416")}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeProjectFileText(c.bytes), c.lines) << c.bytes.toHex().toStdString();
}

class ProjectFile : public ProjectFixture {
 protected:
  bool SaveAndLoad(bool forCommandLine = false, const char* name = "p.fxc") {
    const QString file = Q(dir / "saved" / name);
    EXPECT_TRUE(project->SaveToFile(file, forCommandLine)) << project->LastError().toStdString();
    saved = Dump(*project);
    loaded = NewProject();
    return loaded->LoadFromFile(file);
  }
  std::string saved;
  std::unique_ptr<TFenwixProject> loaded;
};

TEST_F(ProjectFile, EveryKindRoundTrips) {
  MakeFile(dir / "src/b.jpg", "b");
  MakeFile(dir / "src/song.mp3", "s");
  MakeFile(dir / "src/tab\there|bar%09\u0416\u4e2d.txt", "t");
  MakeFile(dir / "src/ both.txt ", "blanks");
  for (std::uint8_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 99}) {
    project = NewProject();
    project->SetProjectMode(kind);
    project->SetProjectName(QStringLiteral("Label \u0416 %d|x"));
    project->SetDefaultWriter('E');
    project->SetDefaultWriteSpeed(QStringLiteral("8.0x"));
    project->MultisessionInfos().FileUpdatePolicy = FUP_SIZEDIFFER;
    project->MultisessionInfos().MultisessionDiscPolicy = MDP_WriteThenClose;
    if (kind == PROJECT_KIND_CREATEISO) project->ISOImageInfos().SetOriginalFile(Q(dir / "out.iso"));
    if (kind == PROJECT_KIND_BURNISO) project->ISOImageInfos().SetPatchedFile(Q(dir / "patched.iso"));
    TManagerFolderEntry* pics = project->RootDir().ForceFolderPath(QStringLiteral("Pictures\\2010\\"));
    auto* b = project->RootDir().AddEntry(Q(dir / "src/b.jpg"), {});
    if (b) b->SetTargetName(QStringLiteral("beach"));
    auto* song = static_cast<TManagerFileEntry*>(pics->AddEntry(Q(dir / "src/song.mp3"), {}));
    if (song) song->SetAudioStreamIndex(2);
    pics->AddEntry(Q(dir / "src/tab\there|bar%09\u0416\u4e2d.txt"), {});
    // Blanks at both ends of names, folders and target names are kept.
    TManagerFolderEntry* blanks = project->RootDir().ForceFolderPath(QStringLiteral(" lead\\trail \\"));
    blanks->AddEntry(Q(dir / "src/ both.txt "), {});
    if (auto* again = blanks->AddEntry(Q(dir / "src/b.jpg"), {})) again->SetTargetName(QStringLiteral(" beach"));
    ASSERT_TRUE(SaveAndLoad()) << int(kind) << loaded->LastError().toStdString();
    const std::string back = Dump(*loaded);
    // Files that did not fit the kind were never in the project; only the patched
    // image of kind 6 writes entries, and kind 99 writes none: its file holds the
    // kind and the label alone.
    EXPECT_EQ(back, kind == PROJECT_KIND_ASK ? "kind 99 label Label \u0416 %d|x iso \n" : saved) << int(kind);
    EXPECT_TRUE(loaded->SkippedFiles.isEmpty()) << loaded->SkippedFiles.join('\n').toStdString();
  }
}

TEST_F(ProjectFile, FoldersFromTheDiskKeepTheirDatesOnReload) {
  MakeFile(dir / "Photos/2010/a.jpg", "a");
  MakeFile(dir / "Photos/b.jpg", "b");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(dir / "Photos", old);
  fs::last_write_time(dir / "Photos/2010", old + std::chrono::hours(1));
  project = NewProject();
  project->SetProjectMode(PROJECT_KIND_DATA);
  ASSERT_TRUE(project->RootDir().AddEntry(Q(dir / "Photos"), {}));
  // A folder the user made has no source: it is dated when it is made.
  project->RootDir().ForceFolderPath(QStringLiteral("Made\\"))->AddEntry(Q(dir / "Photos/b.jpg"), {});
  ASSERT_TRUE(SaveAndLoad()) << loaded->LastError().toStdString();
  for (const char* path : {"Photos", "2010"}) {
    SCOPED_TRACE(path);
    const TManagerFolderEntry* before = project->RootDir().FindFolder(QString::fromLatin1(path), true, true);
    const TManagerFolderEntry* after = loaded->RootDir().FindFolder(QString::fromLatin1(path), true, true);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->ModificationTime(), before->ModificationTime());
    EXPECT_EQ(after->CreationTime(), before->CreationTime());
  }
  const TManagerFolderEntry* made = loaded->RootDir().FindFolder(QStringLiteral("Made"), true, false);
  ASSERT_TRUE(made);
  EXPECT_GT(made->ModificationTime(),
            loaded->RootDir().FindFolder(QStringLiteral("Photos"), true, false)->ModificationTime());
}

TEST_F(ProjectFile, HeaderOrderAndEntryLines) {
  MakeFile(dir / "Photos/a.jpg", "a");
  MakeFile(dir / "Photos/b.jpg", "b");
  project->SetProjectMode(PROJECT_KIND_DATA);
  project->SetProjectName(QStringLiteral("Holidays"));
  project->SetDefaultWriter('E');
  project->SetDefaultWriteSpeed(QStringLiteral("8.0x"));
  project->MultisessionInfos().FileUpdatePolicy = FUP_ALWAYS;
  project->MultisessionInfos().MultisessionDiscPolicy = MDP_Ask;
  TManagerFolderEntry* pictures = project->RootDir().ForceFolderPath(QStringLiteral("Pictures"));
  pictures->AddEntry(Q(dir / "Photos/a.jpg"), {});
  pictures->AddEntry(Q(dir / "Photos/b.jpg"), {})->SetTargetName(QStringLiteral("beach.jpg"));
  auto* root = static_cast<TManagerFileEntry*>(project->RootDir().AddEntry(Q(dir / "Photos/a.jpg"), {}));
  root->SetTargetName(QStringLiteral("x"));
  root->SetAudioStreamIndex(0);
  const QString file = Q(dir / "list/deeper/~fxc_fl.tmp");
  ASSERT_TRUE(project->SaveToFile("\"" + file + "\"", true));
  const std::string text = fenwix::test::ReadFile(file.toStdString());
  const std::string d = dir.string();
  EXPECT_EQ(text.substr(text.find("\r\n") + 2),
            ";type=0\r\n;volumelabel=Holidays\r\n;FileUpdatePolicy=1\r\n;writespeed=8.0x\r\n;writedevice=E\r\n" + d +
                "/Photos/a.jpg\t\tx.jpg\r\n" + d + "/Photos/a.jpg\tPictures\\\r\n" + d +
                "/Photos/b.jpg\tPictures\\\tbeach.jpg\r\n");
  EXPECT_EQ(text.rfind(";v", 0), 0u);
}

TEST_F(ProjectFile, StreamIndexOnReload) {
  MakeFile(dir / "one.mp3", "1");
  MakeFile(dir / "many.mp3", "2");
  const std::string list = ";type=4\r\n" + dir.string() + "/one.mp3\r\n" + dir.string() + "/many.mp3|3\r\n";
  fenwix::test::WriteFile(dir / "l.fxc", list);
  project->MediaProbe = [](const QString& path, std::int64_t& duration, int& streams) {
    duration = 1000000;
    streams = path.endsWith(QLatin1String("one.mp3")) ? 1 : 4;
    return true;
  };
  ASSERT_TRUE(project->LoadFromFile(Q(dir / "l.fxc")));
  EXPECT_EQ(project->RootDir().File(0)->AudioStreamIndex(), 0);
  EXPECT_EQ(project->RootDir().File(1)->AudioStreamIndex(), 3);
  EXPECT_EQ(project->RootDir().File(1)->AudioStreamCount(), 4);
  EXPECT_EQ(project->TotalSize(), 2 * 128000 / 8);
}

TEST_F(ProjectFile, HeadersAnywhereAnyCaseAndNames) {
  MakeFile(dir / "a.mp3", "a");
  const struct {
    const char* name;
    std::string text;
    bool loads;
    int kind;
  } cases[] = {
      {"A.FXC", dir.string() + "/a.mp3\r\n;TYPE=1\r\n;VolumeLabel=Mix\r\n", true, 1},
      {"b.fxc", dir.string() + "/a.mp3\r\n", false, 99},
      {"c.txt", ";type=1\r\n" + dir.string() + "/a.mp3\r\n", false, 99},
      {"old_FILELIST.YXQ", dir.string() + "/a.mp3\r\n", true, 99},
      {"d.fxc", ";type=x\r\n", false, 99},
      {"e.fxc", ";type=0\r\n;FileUpdatePolicy=77\r\n", false, 0},
  };
  for (const auto& c : cases) {
    project = NewProject();
    fenwix::test::WriteFile(dir / c.name, c.text);
    EXPECT_EQ(project->LoadFromFile(Q(dir / c.name)), c.loads) << c.name;
    if (!c.loads) {
      EXPECT_FALSE(project->LastError().isEmpty()) << c.name;
    }
    if (c.loads && c.kind == 1) {
      EXPECT_EQ(project->ProjectName(), QStringLiteral("Mix"));
    }
    if (c.kind == 1 || std::string(c.name).find("YXQ") != std::string::npos) {
      EXPECT_EQ(project->RootDir().FileCount(true), 1) << c.name;
    }
  }
}

// A data list that a run switches to a multisession project keeps the policies it
// names; only a list without a close policy is asked whether to close.
TEST_F(ProjectFile, ListPoliciesSurviveTheSwitchToMultisession) {
  const struct {
    const char* headers;
    TMultisessionDiscPolicy close;
    TFILE_UPDATE_POLICY update;
  } cases[] = {
      {";MultisessionDiscPolicy=4\r\n", MDP_WriteButDontClose, FUP_ALWAYS},
      {";MultisessionDiscPolicy=5\r\n;FileUpdatePolicy=2\r\n", MDP_WriteThenClose, FUP_NEVER},
      {";MultisessionDiscPolicy=2\r\n", MDP_EraseThenWriteButDontClose, FUP_ALWAYS},
      {";FileUpdatePolicy=3\r\n", MDP_Ask, FUP_SIZEDIFFER},
      {";MultisessionDiscPolicy=0\r\n", MDP_Ask, FUP_ALWAYS},
      {"", MDP_Ask, FUP_ALWAYS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    project = NewProject();
    fenwix::test::WriteFile(dir / "ms.fxc", std::string(";type=0\r\n") + c.headers);
    ASSERT_TRUE(project->LoadFromFile(Q(dir / "ms.fxc")));
    project->SetProjectMode(PROJECT_KIND_MULTISESSION);
    EXPECT_EQ(project->MultisessionInfos().MultisessionDiscPolicy, c.close);
    EXPECT_EQ(project->MultisessionInfos().FileUpdatePolicy, c.update);
  }
  // Back to a data project: the disc is not continued.
  project->SetProjectMode(PROJECT_KIND_DATA);
  EXPECT_EQ(project->MultisessionInfos().MultisessionDiscPolicy, MDP_EjectDisc);
}

TEST_F(ProjectFile, HostileListsLoseOnlyTheirBadLines) {
  MakeFile(dir / "ok.txt", "ok");
  const std::string ok = dir.string() + "/ok.txt";
  const struct {
    std::string line;
    const char* skipped;  // the start of the SkippedFiles line; null: none
  } cases[] = {
      {ok + "\t..\\etc\\", "\"..\\etc\\\" (folder name not allowed"},
      {ok + "\ta\\.\\b", "\"a\\.\\b\" (folder name not allowed"},
      {ok + "\t\t..", "\""},
      {ok + "\t\tx/y.txt", "\""},
      {ok + "|abc", "\""},
      {"iso<" + dir.string() + "/none.iso>\\a.txt", "\"iso<"},
      {std::string(3 << 20, 'x'), "line 8 (longer than any path can be: 3145728 characters)"},
      {dir.string() + std::string("/\0ok.txt", 8), "\""},
      {ok + "\tgood\\", nullptr},
  };
  std::string text = ";type=0\r\n";
  for (const auto& c : cases) text += c.line + "\r\n";
  fenwix::test::WriteFile(dir / "h.fxc", text);
  ASSERT_TRUE(project->LoadFromFile(Q(dir / "h.fxc")));
  EXPECT_EQ(project->RootDir().FileCount(true), 1);
  EXPECT_EQ(project->RootDir().Folder(0)->TargetName(), QStringLiteral("good"));
  ASSERT_EQ(project->SkippedFiles.size(), 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(project->SkippedFiles[i].contains(QString::fromStdString(cases[i].skipped))) << i;

  // Cut anywhere, a list never brings the loader down.
  project->SaveToFile(Q(dir / "full.fxc"), false);
  const std::string full = fenwix::test::ReadFile(dir / "full.fxc");
  for (std::size_t cut = 0; cut < full.size(); cut += 7) {
    fenwix::test::WriteFile(dir / "cut.fxc", full.substr(0, cut));
    NewProject()->LoadFromFile(Q(dir / "cut.fxc"));
  }
}

// A line longer than any entry line can be is refused by its number; one that just fits
// is an entry like any other (here: one that no longer exists).
TEST_F(ProjectFile, LineLongerThanAnyPathIsRefusedByItsNumber) {
  MakeFile(dir / "a.txt", "a");
  constexpr size_t kLongestLine = 3 * 3 * 32767 + 16;
  const std::string head = ";type=0\r\n" + dir.string() + "/a.txt\r\n";
  for (const char* name : {"l.fxc", "old_FILELIST.YXQ"}) {
    for (const size_t length : {kLongestLine, kLongestLine + 1}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(length));
      project = NewProject();
      std::string line = dir.string() + "/";
      line.resize(length, 'x');
      fenwix::test::WriteFile(dir / name, head + line + "\r\n");
      ASSERT_TRUE(project->LoadFromFile(Q(dir / name)));
      EXPECT_EQ(project->RootDir().FileCount(true), 1);
      ASSERT_EQ(project->SkippedFiles.size(), 1);
      if (length == kLongestLine)
        EXPECT_TRUE(project->SkippedFiles[0].endsWith("is no longer available"))
            << project->SkippedFiles[0].left(20).toStdString();
      else
        EXPECT_EQ(project->SkippedFiles[0],
                  QStringLiteral("line 3 (longer than any path can be: %1 characters)").arg(length));
    }
  }
}

TEST_F(ProjectFile, SavingReplacesALinkAndCreatesFolders) {
  fenwix::test::WriteFile(dir / "victim", "keep");
  fs::create_symlink(dir / "victim", dir / "link.fxc");
  project->SetProjectMode(PROJECT_KIND_DATA);
  ASSERT_TRUE(project->SaveToFile(Q(dir / "link.fxc"), false));
  EXPECT_EQ(fenwix::test::ReadFile(dir / "victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(dir / "link.fxc"));
  EXPECT_TRUE(project->SaveToFile(Q(dir / "a/b/c/p.fxc"), false));
  EXPECT_TRUE(project->UpToDate());
  EXPECT_FALSE(project->SaveToFile(Q(dir / "victim/x.fxc"), false));
  EXPECT_FALSE(project->LastError().isEmpty());
}

TEST_F(ProjectFile, MissingImageOfKindSixReadsAsEntries) {
  MakeFile(dir / "f.txt", "f");
  fenwix::test::WriteFile(dir / "k6.fxc",
                          ";type=6\r\n;isoimagefile=" + dir.string() + "/gone.img\r\n" + dir.string() + "/f.txt\r\n");
  ASSERT_TRUE(project->LoadFromFile(Q(dir / "k6.fxc")));
  EXPECT_EQ(project->ProjectMode(), PROJECT_KIND_BURNISO);
  EXPECT_EQ(project->ISOImageInfos().OriginalFile(), Q(dir / "gone.img"));
  EXPECT_EQ(project->RootDir().FileCount(true), 1);
}

TEST_F(ProjectFile, Mp3HandOffNamesTheConvertedFiles) {
  MakeFile(dir / "a.flac", "a");
  settings.SetWe_MP3TempFolder(Q(dir / "mp3tmp"));
  project->SetProjectMode(PROJECT_KIND_AUDIOMP3);
  project->RootDir().ForceFolderPath(QStringLiteral("Album\\CD1"))->AddEntry(Q(dir / "a.flac"), {});
  QStringList lines;
  project->RootDir().BuildFileList(lines, nullptr, true);
  EXPECT_EQ(lines, QStringList{Q(dir / "mp3tmp/Album/CD1/a.mp3") + QStringLiteral("\tAlbum\\CD1\\")});
  lines.clear();
  project->RootDir().BuildFileList(lines, nullptr, false);
  EXPECT_EQ(lines, QStringList{Q(dir / "a.flac") + QStringLiteral("\tAlbum\\CD1\\")});
}

}  // namespace
