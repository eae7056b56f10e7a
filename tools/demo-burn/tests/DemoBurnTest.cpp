// fenwix-demo-burn run as a program: a generated folder into an ISO file and onto a
// blank DVD+R in a virtual recorder made here, both read back by 7-Zip and isoinfo
// and compared with the source; and the failures a user meets, each with its message
// and a non-zero exit.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "drive/scsi/AbstractDevice.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/vrec/FaultRules.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualDrive.h"
#include "platform/vrec/VirtualRecorder.h"
#include "platform/system/TerminationSignals.h"
#include "tests/support/QtPath.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

using fenwix::test::RunTool;
using fenwix::test::ToolResult;

ToolResult Burn(const QStringList& args) { return RunTool(QStringLiteral(FENWIX_DEMO_BURN), args); }

std::string Bytes(size_t n, unsigned seed) {
  std::string out(n, '\0');
  std::mt19937 rng(seed);
  for (char& c : out) c = char(rng());
  return out;
}

fs::path MakeSource() {
  fs::path src = MakeTempDir("src");
  WriteFile(src / "readme.txt", "a small text\n");
  WriteFile(src / "empty.txt", "");
  WriteFile(src / "Ünïcödé été.txt", Bytes(5000, 1));
  WriteFile(src / "nested/deeper/data.bin", Bytes(700000, 2));  // spans many write blocks
  WriteFile(src / "nested/note.txt", "inside\n");
  fs::create_directories(src / "Empty Folder");
  return src;
}

// Every regular file below a has its twin below b, and b holds nothing else.
void ExpectSameFiles(const fs::path& a, const fs::path& b) {
  size_t count = 0, theirs = 0;
  for (const auto& e : fs::recursive_directory_iterator(a)) {
    if (!e.is_regular_file()) continue;
    ++count;
    const fs::path other = b / fs::relative(e.path(), a);
    ASSERT_TRUE(fs::exists(other)) << other;
    EXPECT_TRUE(ReadFile(e.path()) == ReadFile(other)) << other;
  }
  for (const auto& e : fs::recursive_directory_iterator(b)) theirs += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(count, theirs);
}

void ExpectExtractsTo(const fs::path& image, const fs::path& src) {
  const fs::path out = MakeTempDir("x");
  const ToolResult x = RunTool("7z", {"x", "-tiso", "-o" + Q(out), Q(image)});
  ASSERT_EQ(0, x.code) << x.out << x.err;
  ExpectSameFiles(src, out);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string NewDrive(const std::string& model, const std::string& medium) {
  std::string folder = (MakeTempDir("rec") / "drive").string();
  vrec::CreateVirtualDrive(folder, model);
  if (!medium.empty()) vrec::InsertMedium(folder, medium);
  return folder;
}

TEST(DemoBurn, IsoImageReadsBackWithOutsideReaders) {
  const fs::path src = MakeSource();
  const fs::path iso = MakeTempDir("iso") / "out.iso";
  const ToolResult r = Burn({"iso", Q(src), Q(iso), "--label", "TESTVOL"});
  ASSERT_EQ(0, r.code) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "100%")) << r.out;
  ASSERT_TRUE(fs::exists(iso));
  EXPECT_EQ(0u, fs::file_size(iso) % 2048);

  const ToolResult d = RunTool("isoinfo", {"-d", "-i", Q(iso)});
  EXPECT_TRUE(Has(d.out, "Volume id: TESTVOL")) << d.out;
  EXPECT_TRUE(Has(d.out, "Joliet")) << d.out;
  const ToolResult l = RunTool("isoinfo", {"-l", "-i", Q(iso)});
  ASSERT_EQ(0, l.code) << l.err;
  EXPECT_TRUE(Has(l.out, "Directory listing of /NESTED/DEEPER/")) << l.out;
  EXPECT_TRUE(Has(l.out, "700000")) << l.out;
  ExpectExtractsTo(iso, src);
}

// The file systems the builder can write, chosen on the command line.
TEST(DemoBurn, FileSystemOptions) {
  const fs::path src = MakeSource();
  const fs::path dir = MakeTempDir("fs");
  const struct {
    QStringList options;
    bool iso, joliet, udf;
  } cases[] = {
      {{"--udf", "1.02"}, true, true, true},   {{"--udf", "2.01", "--no-joliet"}, true, false, true},
      {{"--udf", "2.60"}, false, false, true}, {{"--iso-only"}, true, false, false},
      {{"--no-joliet"}, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    const fs::path iso = dir / "out.iso";
    const ToolResult r = Burn(QStringList{"iso", Q(src), Q(iso)} + c.options);
    ASSERT_EQ(0, r.code) << r.out << r.err;
    EXPECT_FALSE(Has(r.err, "warning")) << r.err;
    const ToolResult d = RunTool("isoinfo", {"-d", "-i", Q(iso)});
    EXPECT_EQ(c.iso, Has(d.out, "Volume id:")) << d.out;
    EXPECT_EQ(c.joliet, Has(d.out, "Joliet with UCS level")) << d.out;
    const ToolResult u = RunTool("udfinfo", {Q(iso)});
    EXPECT_EQ(c.udf, u.code == 0) << u.out << u.err;
    const fs::path out = MakeTempDir("x");
    const ToolResult x = RunTool("7z", {"x", c.udf ? "-tudf" : "-tiso", "-o" + Q(out), Q(iso)});
    ASSERT_EQ(0, x.code) << x.out << x.err;
    if (c.joliet || c.udf)
      ExpectSameFiles(src, out);
    else  // ISO 9660 names alone
      EXPECT_EQ(ReadFile(src / "readme.txt"), ReadFile(out / "README.TXT"));
  }
  for (const QStringList& wrong :
       {QStringList{"--udf", "3.00"}, QStringList{"--udf"}, QStringList{"--iso-only", "--udf", "1.02"}}) {
    const ToolResult r = Burn(QStringList{"iso", Q(src), Q(dir / "no.iso")} + wrong);
    EXPECT_EQ(2, r.code) << wrong.join(' ').toStdString();
    EXPECT_TRUE(Has(r.err, "--udf")) << r.err;
  }
}

// What the builder cannot take without UDF is refused with the option that takes it;
// what the scan leaves out is named.
TEST(DemoBurn, RefusalsNameTheOptionAndSkippedEntriesAreShown) {
  const fs::path src = MakeTempDir("huge");
  { std::ofstream(src / "huge.bin"); }
  fs::resize_file(src / "huge.bin", 4ull << 30);
  fs::create_symlink(src / "nowhere", src / "dangling");
  const fs::path iso = MakeTempDir("iso") / "out.iso";
  const ToolResult r = Burn({"iso", Q(src), Q(iso)});
  EXPECT_EQ(1, r.code);
  EXPECT_TRUE(Has(r.err, "4 GiB or larger") && Has(r.err, "--udf 1.02")) << r.err;
  EXPECT_TRUE(Has(r.err, "skipped: \"" + (src / "dangling").string() + "\": its link target is missing")) << r.err;
  EXPECT_FALSE(fs::exists(iso));
}

// Links in the folder, by the rule Tarvex keeps: a link to a folder is named and left
// out, a link to a file brings the file, said when it lies outside the folder. 7-Zip
// finds exactly the folder's own files and the linked one.
TEST(DemoBurn, FolderLinksAreLeftOutAndOutsideFilesSaid) {
  const fs::path base = MakeTempDir("links");
  const fs::path src = base / "src";
  WriteFile(src / "readme.txt", "a small text\n");
  WriteFile(base / "etc" / "shadow", "root:*:19000:0:99999:7:::\n");
  WriteFile(base / "etc" / "passwd", "root:x:0:0\n");
  fs::create_directory_symlink(base / "etc", src / "abs_dir_link");
  fs::create_symlink(base / "etc" / "shadow", src / "shadow_link");
  const fs::path iso = MakeTempDir("iso") / "out.iso";
  const ToolResult r = Burn({"iso", Q(src), Q(iso)});
  ASSERT_EQ(0, r.code) << r.out << r.err;
  EXPECT_TRUE(
      Has(r.err, "skipped: \"" + (src / "abs_dir_link").string() + "\": it is a link to a folder, not followed"))
      << r.err;
  EXPECT_TRUE(Has(r.err, "warning: \"" + (src / "shadow_link").string() + "\" is a link to \"" +
                             fs::canonical(base / "etc" / "shadow").string() + "\", outside the chosen folders"))
      << r.err;
  const fs::path out = MakeTempDir("x");
  ASSERT_EQ(0, RunTool("7z", {"x", "-tiso", "-o" + Q(out), Q(iso)}).code);
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(out)) found.push_back(fs::relative(e.path(), out).string());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"readme.txt", "shadow_link"}));
}

// isoinfo's listing without its dates: the folders' times are the time of each build.
std::string Listing(const fs::path& image, bool joliet) {
  QStringList args{"-l", "-i", Q(image)};
  if (joliet) args.prepend("-J");
  const ToolResult l = RunTool("isoinfo", args);
  EXPECT_EQ(0, l.code) << l.err;
  return std::regex_replace(l.out, std::regex("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} "), "");
}

// The first sector of file data: the lowest extent of a non-empty file in the listing.
size_t FirstDataSector(const std::string& listing) {
  static const std::regex file(R"(^-\S*\s+\d+\s+\d+\s+\d+\s+(\d+)\s+\[\s*(\d+) )");
  size_t first = SIZE_MAX;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, file) && std::stoull(m[1]) > 0) first = std::min<size_t>(first, std::stoull(m[2]));
  }
  return first;
}

// The disc and the ISO file of the same folder hold the same session: the same
// directories at the same sectors and the same data sectors; only the times of the
// builds differ.
TEST(DemoBurn, WriteToVirtualRecorderGivesTheImageOfTheFolder) {
  const fs::path src = MakeSource();
  const fs::path work = MakeTempDir("w");
  const std::string drive = NewDrive("dvdrw", "dvd+r");
  const ToolResult w = Burn({"write", Q(src), "--drive", QString::fromStdString(drive), "--label", "TESTVOL"});
  ASSERT_EQ(0, w.code) << w.out << w.err;
  EXPECT_TRUE(Has(w.out, "Medium: DVD+R")) << w.out;
  EXPECT_TRUE(Has(w.out, "Disc written and closed")) << w.out;
  EXPECT_EQ(2, vrec::ReadDriveState(drive).discStatus) << "complete";

  const fs::path disc = work / "disc.iso", iso = work / "out.iso";
  vrec::ExportMedium(drive, disc.string(), false);
  ASSERT_EQ(0, Burn({"iso", Q(src), Q(iso), "--label", "TESTVOL"}).code);
  const std::string a = ReadFile(disc), b = ReadFile(iso);
  ASSERT_EQ(a.size(), b.size());
  const std::string listing = Listing(iso, false);
  EXPECT_EQ(Listing(disc, false), listing);
  EXPECT_EQ(Listing(disc, true), Listing(iso, true));
  const size_t first = FirstDataSector(listing);
  ASSERT_LT(first, a.size() / 2048) << listing;
  const size_t data = first * 2048;
  EXPECT_TRUE(a.compare(data, std::string::npos, b, data, std::string::npos) == 0) << "data sectors differ";
  ExpectExtractsTo(disc, src);

  const ToolResult again = Burn({"write", Q(src), "--drive", QString::fromStdString(drive)});
  EXPECT_EQ(1, again.code);
  EXPECT_TRUE(Has(again.err, "is not blank")) << again.out << again.err;
}

struct TFailureCase {
  const char* name;
  const char* model;
  const char* medium;  // "": an empty tray
  bool hugeSource;     // a sparse 800 MB file: more than a CD-R holds
  int faultOpcode;     // a medium error on the third such command; -1 none
  const char* message;
};

const TFailureCase kFailures[] = {
    {"NoDisc", "dvdrw", "", false, -1, "no media"},
    {"DiscTooSmall", "cdrw", "cd-r", true, -1, "the disc is too small"},
    {"WriteError", "dvdrw", "dvd+r", false, 0x2A, "Write error"},
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.name; }

class DemoBurnFailure : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(DemoBurnFailure, ExitsWithTheReason) {
  const TFailureCase& c = GetParam();
  fs::path src = MakeSource();
  if (c.hugeSource) {
    src = MakeTempDir("huge");
    { std::ofstream(src / "huge.bin"); }
    fs::resize_file(src / "huge.bin", 800ull << 20);
  }
  const std::string drive = NewDrive(c.model, c.medium);
  if (c.faultOpcode >= 0) {
    vrec::FaultRule rule;
    rule.opcode = c.faultOpcode;
    rule.from = rule.to = 3;
    rule.action = vrec::FaultAction::Sense;
    rule.sense = vrec::ParseSense("03/0C/00");
    vrec::SaveFaultRules({rule}, vrec::DriveFiles{drive}.Faults());
  }
  const ToolResult r = Burn({"write", Q(src), "--drive", QString::fromStdString(drive)});
  EXPECT_EQ(1, r.code) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, c.message)) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoBurnFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Faults of every kind the recorder offers that stop a write: each ends with a
// non-zero exit and a message naming the cause, and nothing waits for ever.
struct TFaultCase {
  const char* name;
  vrec::FaultRule (*rule)();
  const char* message;
};

vrec::FaultRule OnThirdWrite(vrec::FaultAction action) {
  vrec::FaultRule rule;
  rule.opcode = 0x2A;
  rule.from = rule.to = 3;
  rule.action = action;
  return rule;
}

vrec::FaultRule CloseEnding(const char* ending) {
  vrec::FaultRule rule;
  rule.action = vrec::FaultAction::LongOperation;
  rule.operation = "close";
  rule.durationMs = 3000;
  rule.sense = vrec::ParseSense("02/04/07");
  rule.ending = ending;
  return rule;
}

const TFaultCase kFaults[] = {
    {"Transport", [] { return OnThirdWrite(vrec::FaultAction::Transport); }, "Input/output error"},
    {"MediumRemoved", [] { return OnThirdWrite(vrec::FaultAction::RemoveMedium); }, "no Media"},
    {"CloseFails", [] { return CloseEnding("fail"); }, "Close session error"},
    {"CloseLosesTheDisc", [] { return CloseEnding("nomedium"); }, "no Media"},
    {"FlushFails",
     [] {
       vrec::FaultRule rule = CloseEnding("fail");
       rule.operation = "sync";
       return rule;
     },
     "Write error"},
    // The track has room for 100 sectors only: refused before anything is written.
    {"OverfullSession",
     [] {
       vrec::FaultRule rule;
       rule.action = vrec::FaultAction::Reply;
       rule.opcode = 0x52;
       rule.to = 0;
       rule.patches = {{16, 0}, {17, 0}, {18, 0}, {19, 100}};
       return rule;
     },
     "the disc is too small"},
};

void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.name; }

class DemoBurnFault : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(DemoBurnFault, EndsWithTheCause) {
  const TFaultCase& c = GetParam();
  const fs::path src = MakeSource();
  const std::string drive = NewDrive("dvdrw", "dvd+r");
  vrec::SaveFaultRules({c.rule()}, vrec::DriveFiles{drive}.Faults());
  const ToolResult r = Burn({"write", Q(src), "--drive", QString::fromStdString(drive)});
  EXPECT_EQ(1, r.code) << r.out << r.err;
  EXPECT_TRUE(Has(r.out + r.err, c.message)) << r.out << r.err;
  if (std::string(c.name) == "OverfullSession") {
    EXPECT_EQ(0, vrec::ReadDriveState(drive).tracks[0].written);
  }
  if (std::string(c.name) == "CloseFails") {
    EXPECT_NE(2, vrec::ReadDriveState(drive).discStatus);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoBurnFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Rewritables arrive unformatted: the tool formats them first, with progress; a
// DVD-RAM is written as it is. Each reads back with 7-Zip.
// A drive still busy with the data it took refuses WRITEs with "long write in progress"
// for a while: the block is sent again once the drive is ready, and the disc holds the
// whole folder. A drive that keeps refusing ends the write after a few retries.
TEST(DemoBurn, LongWriteInProgressIsWaitedOut) {
  for (const int refusals : {3, 0}) {
    SCOPED_TRACE(refusals);
    const fs::path src = MakeSource();
    const std::string drive = NewDrive("dvdrw", "dvd+r");
    vrec::FaultRule rule = OnThirdWrite(vrec::FaultAction::Sense);
    rule.to = refusals == 0 ? 0 : 2 + refusals;
    rule.sense = vrec::ParseSense("02/04/08");
    vrec::SaveFaultRules({rule}, vrec::DriveFiles{drive}.Faults());
    const ToolResult r = Burn({"write", Q(src), "--drive", QString::fromStdString(drive)});
    if (refusals > 0) {
      ASSERT_EQ(0, r.code) << r.out << r.err;
      const fs::path disc = MakeTempDir("w") / "disc.iso";
      vrec::ExportMedium(drive, disc.string(), false);
      ExpectExtractsTo(disc, src);
    } else {
      EXPECT_EQ(1, r.code) << r.out << r.err;
      EXPECT_TRUE(Has(r.err, "Long write in progress")) << r.err;
    }
  }
}

TEST(DemoBurn, RewritablesFromBlank) {
  const fs::path src = MakeSource();
  for (const char* medium : {"dvd+rw", "bd-re", "dvd-ram"}) {
    const std::string drive = NewDrive("bd", medium);
    const ToolResult w = Burn({"write", Q(src), "--drive", QString::fromStdString(drive)});
    ASSERT_EQ(0, w.code) << medium << "\n" << w.out << w.err;
    EXPECT_EQ(Has(w.out, "Formatting the"), std::string(medium) != "dvd-ram") << w.out;
    const fs::path disc = MakeTempDir("x") / "disc.iso";
    vrec::ExportMedium(drive, disc.string(), false);
    ExpectExtractsTo(disc, src);
  }
}

// An output that is not a regular file is refused and left as it was.
TEST(DemoBurn, OutputThatIsNoRegularFileIsLeftAlone) {
  const fs::path src = MakeSource();
  const fs::path dir = MakeTempDir("out");
  const fs::path fifo = dir / "fifo", folder = dir / "folder", link = dir / "link";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  fs::create_directory(folder);
  fs::create_symlink(folder, link);
  for (const auto& [path, kind] : {std::pair{fifo, "a FIFO"},
                                   {folder, "a folder"},
                                   {link, "a folder"},
                                   {fs::path("/dev/null"), "a character device"}}) {
    const ToolResult r = Burn({"iso", Q(src), Q(path)});
    EXPECT_EQ(1, r.code) << path;
    EXPECT_TRUE(Has(r.err, std::string("is ") + kind + ", not a regular file")) << r.err;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Another program holding the drive's mutex makes it busy; nothing is sent to the disc.
TEST(DemoBurn, DriveHeldByAnotherProgramIsBusy) {
  const fs::path src = MakeSource();
  const std::string drive = NewDrive("dvdrw", "dvd+r");
  ::setenv("FENWIX_VIRTUAL_DRIVES", drive.c_str(), 1);
  const auto entry = fenwix::platform::DriveLetterTable().FindByPath(drive);
  ::unsetenv("FENWIX_VIRTUAL_DRIVES");
  ASSERT_TRUE(entry);
  auto mutex = fenwix::platform::NamedMutex::Create(QString::fromStdString(DriveMutexNameFor(entry->devicePath)));
  ASSERT_TRUE(mutex && fenwix::platform::WaitSucceeded(mutex->Wait(0)));
  const ToolResult r = Burn({"write", Q(src), "--drive", QString::fromStdString(drive)});
  EXPECT_EQ(1, r.code);
  EXPECT_TRUE(Has(r.err, "is busy")) << r.out << r.err;
  EXPECT_EQ(0, vrec::ReadDriveState(drive).discStatus) << "still blank";
  mutex->Release();

  // Another user's drive under the same letter holds a mutex of that letter: this
  // drive is not blocked by it.
  auto letterMutex = fenwix::platform::NamedMutex::Create(
      QStringLiteral("XRBT_%1").arg(int(entry->letter), 8, 16, QChar('0')).toUpper());
  ASSERT_TRUE(letterMutex && fenwix::platform::WaitSucceeded(letterMutex->Wait(0)));
  const ToolResult free = Burn({"write", Q(src), "--drive", QString::fromStdString(drive)});
  EXPECT_EQ(0, free.code) << free.out << free.err;
  letterMutex->Release();
}

TEST(DemoBurn, UnknownDriveAndMissingFolderAreRefused) {
  const fs::path src = MakeSource();
  const ToolResult notADrive = Burn({"write", Q(src), "--drive", Q(MakeTempDir("plain"))});
  EXPECT_EQ(1, notADrive.code);
  EXPECT_TRUE(Has(notADrive.err, "is neither a drive letter")) << notADrive.err;
  const fs::path iso = MakeTempDir("iso") / "out.iso";
  const ToolResult noFolder = Burn({"iso", Q(src / "missing"), Q(iso)});
  EXPECT_EQ(1, noFolder.code);
  EXPECT_TRUE(Has(noFolder.err, "is not a folder")) << noFolder.err;
  EXPECT_FALSE(fs::exists(iso)) << "no image is left behind";
}

// A small file system of its own, unmounted at the end; mounting needs root.
struct SmallMount {
  fs::path at = MakeTempDir("small");
  bool mounted = false;
  explicit SmallMount(int64_t bytes) {
    mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
  }
  ~SmallMount() {
    if (mounted) ::umount(at.c_str());
  }
};

// The room for the whole image is looked at before a byte is written; a write that
// fails anyway names the system's reason, even when it first came back short.
TEST(DemoBurn, IsoTargetWithoutRoomOrCutShortSaysWhy) {
  const fs::path src = MakeTempDir("src");
  WriteFile(src / "data.bin", Bytes(3000000, 3));
  {
    SmallMount small(2000000);
    if (small.mounted) {
      const ToolResult r = Burn({"iso", Q(src), Q(small.at / "out.iso")});
      EXPECT_EQ(1, r.code);
      EXPECT_TRUE(Has(r.err, "ISO image will not fit in the target destination (" + (small.at / "out.iso").string() +
                                 "). Required size "))
          << r.err;
      EXPECT_TRUE(Has(r.err, ", available ")) << r.err;
      EXPECT_TRUE(fs::is_empty(small.at));
    }
  }
  // Files of the child may grow to one and a half megabytes: a write of a megabyte comes
  // back short, and the next one fails.
  const fs::path target = MakeTempDir("limited") / "out.iso";
  rlimit old{};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &old));
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  limited.rlim_cur = 3 << 19;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
  const ToolResult r = Burn({"iso", Q(src), Q(target)});
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(1, r.code);
  EXPECT_TRUE(Has(r.err, "cannot write \"" + target.string() + "\": File too large")) << r.err;
  EXPECT_TRUE(fs::is_empty(target.parent_path()));
}

int64_t SectorsWritten(const std::string& drive) {
  int64_t n = 0;
  for (const vrec::TrackState& t : vrec::ReadDriveState(drive).tracks) n += t.written;
  return n;
}

// A signal stops the run at its next step, as a failure would: the scan that follows a
// drive getting ready, or the next block of the write. The temporary folder goes, the
// disc is neither closed nor locked, and the exit says which signal it was.
TEST(DemoBurn, ASignalStopsTheRunAndLeavesNothingBehind) {
  const fs::path src = MakeTempDir("big");
  WriteFile(src / "readme.txt", "a small text\n");
  { std::ofstream(src / "big.bin"); }
  fs::resize_file(src / "big.bin", 64 << 20);
  const struct {
    const char* name;
    int signal;
    bool whileWriting;
  } cases[] = {{"SIGTERM while the drive gets ready", SIGTERM, false}, {"SIGINT while writing", SIGINT, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string drive = NewDrive("dvdrw", "dvd+r");
    if (!c.whileWriting) {
      vrec::FaultRule becoming;
      becoming.opcode = 0x00;
      becoming.sense = vrec::ParseSense("02/04/01");
      becoming.forMs = 1500;
      vrec::SaveFaultRules({becoming}, vrec::DriveFiles{drive}.Faults());
    }
    const fs::path tmp = MakeTempDir("tmp");
    const auto start = std::chrono::steady_clock::now();
    bool stopped = false;
    const ToolResult r = fenwix::test::RunToolStoppedWhen(
        {FENWIX_DEMO_BURN, "write", src.string(), "--drive", drive}, fenwix::test::ToolOptions().Env("TMPDIR", tmp),
        [&] {
          return c.whileWriting ? SectorsWritten(drive) > 5000
                                : std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
        },
        [&](int pid) { ::kill(pid, c.signal); }, stopped);
    ASSERT_TRUE(stopped) << r.out << r.err;
    EXPECT_EQ(r.code, 128 + c.signal) << r.out << r.err;
    const std::string name = fenwix::platform::TerminationSignalName(c.signal).toStdString();
    EXPECT_TRUE(Has(r.err, "fenwix-demo-burn: interrupted by " + name + ": ")) << r.err;
    EXPECT_TRUE(fs::is_empty(tmp));
    const vrec::MediumState disc = vrec::ReadDriveState(drive);
    EXPECT_FALSE(disc.locked);
    EXPECT_NE(disc.discStatus, 2) << "not closed";
    EXPECT_EQ(SectorsWritten(drive) > 0, c.whileWriting);
  }
}

}  // namespace
