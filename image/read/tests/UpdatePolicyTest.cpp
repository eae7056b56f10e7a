// The update policy table, at the medium's time resolution, and the merge of a read
// tree into the image tree's folders.

#include <gtest/gtest.h>

#include <map>

#include "image/read/ImportMerge.h"

namespace {

// TDateTime counts days, so a second is this fraction of one.
constexpr double kSecond = 1.0 / 86400;
// Noon, exactly on a whole second: an offset of 0.9 s stays within that second and 1.0 s reaches
// the next.
const TDateTime kDisc = 45000.5;

// One case of the table; replaces is true when the copy on the medium stays and the new file is
// not written.
struct TRow {
  TFILE_UPDATE_POLICY policy;
  std::int64_t sizeDelta;  // new size - medium size
  double secondsNewer;     // new time - medium time
  bool replaces;
};

TEST(UpdatePolicy, MediaCopyReplacesNewFileTable) {
  // Each policy is tried on both sides of its limit. FUP_OLDER still takes 0.9 s as equal and 1.0
  // s as newer, whatever the size. FUP_SIZEORDATEDIFFER lets 1.5 s pass but not 2.0 s, while
  // FUP_DATEDIFFER already refuses 1.2 s. FUP_SIZEANDDATEDIFFER writes the new file only when both
  // differ. FUP_ASK leaves the new file in place.
  const std::vector<TRow> rows = {
      {FUP_OLDERORSIZEDIFFER, 0, 0.4, true},  // a sub-second time is not newer
      {FUP_OLDERORSIZEDIFFER, 0, -30, true},
      {FUP_OLDERORSIZEDIFFER, 0, 5, false},
      {FUP_OLDERORSIZEDIFFER, 1, 0, false},
      {FUP_ALWAYS, 0, 0, false},
      {FUP_NEVER, 7, 99, true},
      {FUP_SIZEDIFFER, 0, 99, true},
      {FUP_SIZEDIFFER, 1, 0, false},
      {FUP_OLDER, 5, 0.9, true},
      {FUP_OLDER, 0, 1.0, false},
      {FUP_DATEDIFFER, 3, 0.6, true},  // whole seconds on the medium
      {FUP_DATEDIFFER, 0, 1.2, false},
      {FUP_SIZEORDATEDIFFER, 0, 1.5, true},
      {FUP_SIZEORDATEDIFFER, 0, 2.0, false},
      {FUP_SIZEORDATEDIFFER, 1, 0, false},
      {FUP_SIZEANDDATEDIFFER, 0, 60, true},
      {FUP_SIZEANDDATEDIFFER, 4, 0.3, true},
      {FUP_SIZEANDDATEDIFFER, 4, 60, false},
      {FUP_ASK, 0, 0, false},
  };
  // Size 100 and kDisc stand for the medium; the row's deltas are applied to the new file alone.
  for (const TRow& row : rows) {
    TUpdateCandidate c;
    c.MediaSize = 100;
    c.MediaModified = kDisc;
    c.NewSize = 100 + row.sizeDelta;
    c.NewModified = kDisc + row.secondsNewer * kSecond;
    EXPECT_EQ(MediaCopyReplacesNewFile(row.policy, c), row.replaces)
        << "policy " << row.policy << " size+" << row.sizeDelta << " t+" << row.secondsNewer;
  }
}

// FAT keeps times in steps of two seconds, so a file copied through it can differ by more than one
// second without having changed. 1.5 s counts as a difference at first and as equal once the
// source is marked.
TEST(UpdatePolicy, FatLikeSourcesCompareWithinTwoSeconds) {
  TUpdateCandidate c;
  c.NewSize = c.MediaSize = 1;
  c.MediaModified = kDisc;
  c.NewModified = kDisc + 1.5 * kSecond;
  EXPECT_FALSE(MediaCopyReplacesNewFile(FUP_DATEDIFFER, c));
  c.NewFromFatLikeSource = true;
  EXPECT_TRUE(MediaCopyReplacesNewFile(FUP_DATEDIFFER, c));
  EXPECT_TRUE(MediaCopyReplacesNewFile(FUP_OLDER, c));
}

// A folder of the image tree as the merge sees it.
class TFakeFolder : public IImportFolder {
 public:
  explicit TFakeFolder(QString path) : Path(std::move(path)) {}
  IImportFolder* FindSubDir(const QString& name, bool) override {
    const auto it = Dirs.find(name);
    return it == Dirs.end() ? nullptr : it->second.get();
  }
  // Extends the path with a backslash, from which the merge forms the source paths checked below.
  // The times passed in are ignored, and a folder already stored under the name is replaced.
  IImportFolder* AddDir(const QString& name, const TOn_Media_File_Time&, int index) override {
    auto& d = Dirs[name] = std::make_unique<TFakeFolder>(Path + "\\" + name);
    d->Index = index;
    return d.get();
  }
  void SetOnMediaDirIndex(int index) override { Index = index; }
  void SetMediaTimes(const TOn_Media_File_Time& t) override { Times = t; }
  QString AccessPath() const override { return Path; }
  // No value means that no file from disk has this name, so there is nothing for the policy to
  // decide.
  std::optional<TNewFile> FindNewFile(const QString& name, bool) override {
    const auto it = NewFiles.find(name);
    return it == NewFiles.end() ? std::nullopt : std::optional(it->second);
  }
  // Moves the name from NewFiles to Imported, so a file that gave way to the medium's copy is not
  // listed twice.
  void UseMediaCopy(const QString& name, bool, const TImportedFile& f, const QString& source) override {
    NewFiles.erase(name);
    Imported[name] = {source, f.Size};
  }
  bool AddImportedFile(const TImportedFile& f, const QString& source) override {
    // A fixed name plays the file that a folder will not take; the merge has to count it and go
    // on.
    if (f.Name == "refused.txt") return false;
    Imported[f.Name] = {source, f.Size};
    return true;
  }

  QString Path;
  int Index = 0;
  TOn_Media_File_Time Times;
  std::map<QString, std::unique_ptr<TFakeFolder>> Dirs;
  std::map<QString, TNewFile> NewFiles;
  std::map<QString, std::pair<QString, std::int64_t>> Imported;
};

// All medium files share the time kDisc, so the offsets given to the new files decide the
// comparisons.
TImportedFile File(const char* name, std::int64_t size) {
  TImportedFile f;
  f.Name = name;
  f.Size = size;
  f.Times.modification_time = kDisc;
  return f;
}

// The tree on the medium holds one file for each outcome, a folder that the image already has and
// a chain of two that it lacks.
TEST(ImportMerge, FoldersFoundOrMadeAndFilesMergedByPolicy) {
  TImportedDir disc;
  disc.Times.modification_time = kDisc;
  disc.Files = {File("same.txt", 10), File("changed.txt", 10), File("old.txt", 4), File("refused.txt", 1)};
  TImportedDir& docs = disc.AddDir("DOCS", {}, 2);
  docs.Files = {File("a.txt", 3)};
  disc.AddDir("NEW", {}, 3).AddDir("DEEP", {}, 4);

  TFakeFolder root("iso<x.iso>");
  // Same size and 0.3 s newer, which counts as unchanged. The next one differs in size, 12 against
  // 10, and is 60 s newer.
  root.NewFiles["same.txt"] = {10, kDisc + 0.3 * kSecond, false};
  root.NewFiles["changed.txt"] = {12, kDisc + 60 * kSecond, false};
  // Starts with number 9, which the merge must overwrite with the medium's 2.
  root.AddDir("DOCS", {}, 9);

  const auto counts = MergeImportedTree(disc, root, true, FUP_OLDERORSIZEDIFFER, true);
  EXPECT_EQ(counts.Replaced, 1);  // same.txt: not written again
  EXPECT_EQ(counts.Kept, 1);      // changed.txt: written again
  EXPECT_EQ(counts.Added, 2);     // old.txt, DOCS\a.txt
  EXPECT_EQ(counts.Refused, 1);
  EXPECT_EQ(root.Imported["same.txt"].first, "iso<x.iso>\\same.txt");
  // The file from disk is still pending, since its medium copy was not taken.
  EXPECT_TRUE(root.NewFiles.count("changed.txt"));
  EXPECT_EQ(root.Dirs["DOCS"]->Index, 2);  // the existing folder takes the medium's number
  EXPECT_EQ(root.Dirs["DOCS"]->Imported["a.txt"].first, "iso<x.iso>\\DOCS\\a.txt");
  ASSERT_TRUE(root.Dirs.count("NEW"));
  EXPECT_EQ(root.Dirs["NEW"]->Dirs["DEEP"]->Index, 4);
  EXPECT_DOUBLE_EQ(root.Times.modification_time, kDisc);

  // The last argument switches the policy off: same.txt is added although a new file has its name.
  // The four are same.txt, changed.txt, old.txt and DOCS\a.txt; refused.txt is not counted.
  TFakeFolder fresh("");
  fresh.NewFiles["same.txt"] = {10, kDisc, false};
  // Without files from disk every medium file is simply added.
  EXPECT_EQ(MergeImportedTree(disc, fresh, true, FUP_NEVER, false).Added, 4);
}

}  // namespace
