/*
 * Checks the project model in memory: adding, clashing, renaming, merging and moving entries, and
 * the defaults that each kind brings. Tests that add entries choose the kind first, since it
 * decides which files are accepted and whether folders survive. Entries go in through AddEntry on
 * the root folder; a name clash may be put to OnFoundFileDoublon, and files left out or renamed
 * are noted in SkippedFiles. A null result from AddEntry does not always mean that nothing was
 * added, as the audio CD test shows.
 */
#include <gtest/gtest.h>

#include "apps/manager/project/tests/ProjectTestSupport.h"

using namespace projecttest;

namespace {

class ProjectModel : public ProjectFixture {
 protected:
  // Adds a/x.txt, then a newer b/x.txt, to the root of a data project.
  void AddClash(const TOnFoundFileDoublonEvent& handler, int* asked = nullptr) {
    project->SetProjectMode(PROJECT_KIND_DATA);
    MakeFile(dir / "a/x.txt", "old", 0);
    MakeFile(dir / "b/x.txt", "newer", 100);
    ASSERT_TRUE(project->RootDir().AddEntry(Q(dir / "a/x.txt"), {}));
    // Captures by copy, because the callback stays in the project after this method returns and
    // its parameters are gone. The policy comes in as "ask", and what the handler writes into it
    // is the answer.
    project->OnFoundFileDoublon = [=](const TManagerBaseEntry& e, const QString& suggested, TFileCompareResult diff,
                                      TFileDuplicatePolicySet& policy) {
      if (asked) ++*asked;
      EXPECT_EQ(e.TargetName(), QStringLiteral("x.txt"));
      EXPECT_EQ(suggested, QStringLiteral("x_1.txt"));
      EXPECT_EQ(diff, FCR_Newer);
      EXPECT_EQ(policy, TFileDuplicatePolicySet{FDP_Ask});
      if (handler) handler(e, suggested, diff, policy);
    };
    // With neither a handler nor a counter, the callback is taken off again, so the clash is
    // settled without asking anyone.
    if (!handler && !asked) project->OnFoundFileDoublon = nullptr;
    // The result is ignored here; callers look at the root's files to see who won.
    project->RootDir().AddEntry(Q(dir / "b/x.txt"), {});
  }

  QStringList RootFiles() {
    QStringList names;
    // Both files are called x.txt, so the source path is added to show which one is kept, as in
    // "x.txt<" followed by the path.
    for (int i = 0; i < project->RootDir().FileCount(false); ++i)
      names << project->RootDir().File(i)->TargetName() + QLatin1Char('<') + project->RootDir().File(i)->OriginalPath();
    return names;
  }
};

// The newcomer b/x.txt is the newer file. "If newer" therefore replaces the old entry under the
// same name, "if older" leaves it in place, and adding "keep both" to "if newer" keeps the two,
// the second as x_1.txt.
TEST_F(ProjectModel, DuplicateAnswers) {
  const QString a = Q(dir / "a/x.txt"), b = Q(dir / "b/x.txt");
  const struct {
    TFileDuplicatePolicySet answer;
    QStringList files;
  } cases[] = {
      {{FDP_Files_KeepBoth, FDP_IfNewer}, {"x.txt<" + a, "x_1.txt<" + b}},
      {{FDP_IfNewer}, {"x.txt<" + b}},
      {{FDP_IfOlder}, {"x.txt<" + a}},
      // An answer that settles nothing keeps both, the newcomer as "keep both" names it.
      {{FDP_Files_KeepBoth}, {"x.txt<" + a, "x_1.txt<" + b}},
  };
  for (const auto& c : cases) {
    // Each answer needs an empty project, or files left from the previous row would clash too.
    project = NewProject();
    int asked = 0;
    AddClash(
        [&](const TManagerBaseEntry&, const QString&, TFileCompareResult, TFileDuplicatePolicySet& p) { p = c.answer; },
        &asked);
    EXPECT_EQ(RootFiles(), c.files) << c.answer.Raw();
    EXPECT_EQ(asked, 1);
  }
}

TEST_F(ProjectModel, ClashWithoutHandlerKeepsBothAndListsTheRename) {
  AddClash(nullptr);
  EXPECT_EQ(RootFiles(), QStringList({"x.txt<" + Q(dir / "a/x.txt"), "x_1.txt<" + Q(dir / "b/x.txt")}));
  EXPECT_EQ(project->SkippedFiles, QStringList{"\"x.txt\" (already in the project; added as \"x_1.txt\")"});
}

// The same source path twice is not a clash between two files: the second add returns null without
// a question and without a note in SkippedFiles.
TEST_F(ProjectModel, SameFileTwiceIsRefusedSilently) {
  project->SetProjectMode(PROJECT_KIND_DATA);
  MakeFile(dir / "x.txt", "x");
  int asked = 0;
  project->OnFoundFileDoublon = [&](auto&&...) { ++asked; };
  ASSERT_TRUE(project->RootDir().AddEntry(Q(dir / "x.txt"), {}));
  EXPECT_FALSE(project->RootDir().AddEntry(Q(dir / "x.txt"), {}));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(project->SkippedFiles.isEmpty());
  EXPECT_EQ(project->RootDir().FileCount(false), 1);
}

// Contradictory flags are reduced when the policy is set. A condition such as "if newer" or "if
// bigger" displaces both "always" and "never", "never" wins over "always", and "ask" stays only
// when nothing else is given. "Always" also drops the folder merge flag, while "keep both"
// survives next to a condition.
TEST_F(ProjectModel, PolicyNormalisation) {
  const struct {
    TFileDuplicatePolicySet in, out;
  } cases[] = {
      {{FDP_Always, FDP_IfNewer}, {FDP_IfNewer}},
      {{FDP_Never, FDP_Always}, {FDP_Never}},
      {{FDP_Ask}, {FDP_Ask}},
      {{FDP_Ask, FDP_Files_KeepBoth}, {FDP_Files_KeepBoth}},
      {{FDP_Ask, FDP_Always, FDP_Folders_Merge}, {FDP_Always}},
      {{FDP_IfBigger, FDP_Files_KeepBoth, FDP_Never}, {FDP_IfBigger, FDP_Files_KeepBoth}},
  };
  for (const auto& c : cases) {
    project->SetFileDuplicatePolicy(c.in);
    EXPECT_EQ(project->FileDuplicatePolicy(), c.out) << c.in.Raw();
  }
}

TEST_F(ProjectModel, Renaming) {
  project->SetProjectMode(PROJECT_KIND_DATA);
  MakeFile(dir / "a.flac", "a");
  MakeFile(dir / "b.flac", "b");
  auto* a = project->RootDir().AddEntry(Q(dir / "a.flac"), {});
  ASSERT_TRUE(project->RootDir().AddEntry(Q(dir / "b.flac"), {}));
  // The rows run in order on one entry, so a refused name shows the result of the row before.
  // Blank names, names with either slash and "B.flac", which differs from b.flac only in case, are
  // refused. The source's extension is always kept: "x.mp3" becomes "x.flac", and ".." loses what
  // follows its last dot and becomes "." plus ".flac".
  const struct {
    const char* value;
    const char* result;
  } cases[] = {{"song", "song.flac"}, {"   ", "song.flac"}, {"B.flac", "song.flac"}, {"x.mp3", "x.flac"},
               {"..", "..flac"},      {"d/e", "..flac"},    {"d\\e", "..flac"}};
  for (const auto& c : cases) {
    a->SetTargetName(QString::fromLatin1(c.value));
    EXPECT_EQ(a->TargetName(), QString::fromLatin1(c.result)) << c.value;
  }
  // The root folder's name and the project's name are one, so renaming the first renames the
  // second.
  project->RootDir().SetTargetName(QStringLiteral("Holidays"));
  EXPECT_EQ(project->ProjectName(), QStringLiteral("Holidays"));
}

TEST_F(ProjectModel, AudioCdFlattensFolders) {
  project->SetProjectMode(PROJECT_KIND_AUDIOCD);
  MakeFile(dir / "album/1.mp3", "1");
  MakeFile(dir / "album/cd2/2.wav", "2");
  MakeFile(dir / "album/cover.jpg", "j");
  // Null although two tracks were added: the folder itself gets no entry in an audio project, and
  // its files go straight to the root, those of the nested folder included.
  EXPECT_EQ(project->RootDir().AddEntry(Q(dir / "album"), {}), nullptr);
  EXPECT_EQ(project->RootDir().FolderCount(true), 0);
  QStringList names;
  for (int i = 0; i < project->RootDir().FileCount(false); ++i) names << project->RootDir().File(i)->TargetName();
  EXPECT_EQ(names, (QStringList{"1.mp3", "2.wav"}));
  EXPECT_EQ(project->SkippedFiles, QStringList{"cover.jpg (File incompatible with current project)"});
  // An audio CD sector carries 2352 bytes of sound, against 2048 bytes of data in a data sector.
  EXPECT_EQ(project->WriteSectorSize(), 2352);
}

TEST_F(ProjectModel, HiddenFilesFollowTheSetting) {
  project->SetProjectMode(PROJECT_KIND_DATA);
  MakeFile(dir / ".hidden", "h");
  settings.SetFs_IncludeHidden(false);
  EXPECT_FALSE(project->RootDir().AddEntry(Q(dir / ".hidden"), {}));
  EXPECT_EQ(project->SkippedFiles, QStringList{".hidden (Hidden file skipped regarding settings)"});
  // The same project is used again, so the setting has to be read at each add and not once at the
  // start.
  settings.SetFs_IncludeHidden(true);
  EXPECT_TRUE(project->RootDir().AddEntry(Q(dir / ".hidden"), {}));
  EXPECT_FALSE(project->RootDir().AddEntry(Q(dir / "gone"), {}));
  EXPECT_EQ(project->SkippedFiles.last(), "\"" + Q(dir / "gone") + "\" is no longer available");
}

TEST_F(ProjectModel, FolderMergeAndMoves) {
  project->SetProjectMode(PROJECT_KIND_DATA);
  MakeFile(dir / "one/pics/a.jpg", "a");
  MakeFile(dir / "two/pics/b.jpg", "b");
  // The second folder is newer; set apart, since two folders made in one clock tick share a date.
  const auto day = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(dir / "one/pics", day);
  fs::last_write_time(dir / "two/pics", day + std::chrono::seconds(100));
  // Set before the second folder is added, so that the clash of the two "pics" folders is settled
  // by merging.
  project->SetFileDuplicatePolicy({FDP_IfNewer, FDP_Folders_Merge});
  auto* pics = static_cast<TManagerFolderEntry*>(project->RootDir().AddEntry(Q(dir / "one/pics"), {}));
  ASSERT_TRUE(pics);
  // A merge returns the folder that was already there, so pointers to it stay good and the root
  // still has one folder.
  EXPECT_EQ(project->RootDir().AddEntry(Q(dir / "two/pics"), {}), pics);
  EXPECT_EQ(project->RootDir().FolderCount(false), 1);
  EXPECT_EQ(pics->FileCount(false), 2);
  // One byte from each of the two pictures.
  EXPECT_EQ(project->TotalSize(), 2);
  // A folder never moves into itself; a file moves to the folder of its destination.
  MakeFile(dir / "c.jpg", "cc");
  auto* c = project->RootDir().AddEntry(Q(dir / "c.jpg"), {});
  // The destination is a file inside pics, which stands for pics itself, so this would move the
  // folder into itself and has to change nothing.
  project->MoveEntries(pics, pics->File(0));
  EXPECT_EQ(project->RootDir().FolderCount(false), 1);
  project->MoveEntries(c, pics->File(0));
  EXPECT_EQ(c->MediaPath(), QStringLiteral("pics\\c.jpg"));
  EXPECT_EQ(pics->FileCount(false), 3);
}

TEST_F(ProjectModel, KindsWritersAndSpeeds) {
  // Each writer and speed is different, so a row shows which setting its kind reads. Audio MP3,
  // for example, takes the audio writer and the CD speed, while multisession has no default writer
  // but still gets the DVD speed.
  settings.SetWd_DefaultDataWriter('D');
  settings.SetWd_DefaultAudioWriter('A');
  settings.SetWd_DefaultVideoWriter('V');
  settings.SetWd_TargetCdFloatingSpeed(16);
  settings.SetWd_TargetDvdFloatingSpeed(8);
  settings.SetWd_TargetBdFloatingSpeed(4);
  const struct {
    std::uint8_t kind;
    char writer;
    const char* speed;
    const char* description;
  } cases[] = {{0, 'D', "8.0x", "Data project"},
               {1, 'A', "16.0x", "Audio CD project"},
               {2, 'V', "8.0x", "DVD Video project"},
               {3, 'V', "4.0x", "Blu-ray Video project"},
               {4, 'A', "16.0x", "Audio MP3 project"},
               {5, 'D', "8.0x", "Create a custom ISO image"},
               {6, 'D', "8.0x", "Burn an ISO image"},
               {7, 0, "8.0x", "Multisession project"},
               {99, 0, "", ""}};
  for (const auto& c : cases) {
    project = NewProject();
    project->SetProjectMode(c.kind);
    EXPECT_EQ(project->DefaultWriter(), c.writer) << int(c.kind);
    EXPECT_EQ(project->DefaultWriteSpeed(), QString::fromLatin1(c.speed)) << int(c.kind);
    EXPECT_EQ(project->ProjectModeDescription(), QString::fromLatin1(c.description));
  }
  project->SetProjectMode(PROJECT_KIND_MULTISESSION);
  EXPECT_EQ(project->MultisessionInfos().MultisessionDiscPolicy, MDP_Ask);
  EXPECT_EQ(project->MultisessionInfos().FileUpdatePolicy, FUP_ALWAYS);
  // Changing the kind on the same project must replace the multisession policy and the file types
  // of the kind before it.
  project->SetProjectMode(PROJECT_KIND_VIDEOBLURAY);
  EXPECT_EQ(project->MultisessionInfos().MultisessionDiscPolicy, MDP_EjectDisc);
  EXPECT_TRUE(project->FileMatch(QStringLiteral("00001.m2ts"), {}));
  EXPECT_TRUE(project->ExtensionFilterStr().contains(QStringLiteral("Blu-ray Video files types")));
}

TEST_F(ProjectModel, DurationTexts) {
  // Durations are fractions of a day: 3605 seconds divided by 86400. Converting back must give
  // exactly 5 seconds despite rounding. Parts that are zero are left out, so no minutes appear,
  // and a zero duration gives an empty text.
  const TDateTime d = (3600.0 + 5.0) / 86400.0;
  EXPECT_EQ(DurationToText(true, d), QStringLiteral("1H5s"));
  EXPECT_EQ(DurationToText(false, d), QStringLiteral("1 hour 5 seconds"));
  EXPECT_EQ(DurationToText(false, (2 * 3600.0 + 2 * 60 + 1) / 86400.0), QStringLiteral("2 hours 2 minutes 1 second"));
  EXPECT_EQ(DurationToText(true, 0), QString());
}

}  // namespace
