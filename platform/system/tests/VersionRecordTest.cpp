#include <gtest/gtest.h>

#include <QFileInfo>
#include <sys/stat.h>

#include "platform/system/VersionRecord.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

using fenwix::platform::OwnVersionRecord;
using fenwix::platform::ReadVersionRecord;
using fenwix::platform::VersionRecord;

namespace {

// A record as the generator lays it out.
std::string Record(const std::string& product) {
  std::string r =
      "\x7f"
      "FENWIXVER1";
  r += '\0';
  for (const std::string& s :
       {std::string("ProductName"), product, std::string("FileVersion"), std::string("1.2.3.4")}) {
    r += s;
    r += '\0';
  }
  r += '\0';
  return r;
}

std::optional<VersionRecord> ReadBytes(const std::string& bytes) {
  static int n = 0;
  const auto file = fenwix::test::MakeTempDir() / ("f" + std::to_string(n++));
  fenwix::test::WriteFile(file, bytes);
  return ReadVersionRecord(Q(file));
}

}  // namespace

TEST(VersionRecord, ReadFromAnotherProgramsFile) {
  const auto record = ReadVersionRecord(FENWIX_VERSION_PROBE);
  ASSERT_TRUE(record);
  QStringList keys;
  for (const auto& kv : record->values) keys << kv.first;
  EXPECT_EQ(keys, (QStringList{"ProductName", "FileVersion", "ProductVersion", "CompanyName", "FileDescription",
                               "InternalName"}));
  EXPECT_EQ(record->Value("ProductName"), QStringLiteral("Fenwix Probe"));
  EXPECT_EQ(record->Value("filedescription"), QStringLiteral("Version probe \"quoted\" C:\\x"));
  EXPECT_EQ(record->Value("InternalName"), QStringLiteral("vprobe"));
  EXPECT_EQ(record->Value("CompanyName"), QStringLiteral("Qel"));
  EXPECT_TRUE(record->Value("FileVersion").startsWith("5.0.0."));
  EXPECT_FALSE(record->Has("Comments"));
}

TEST(VersionRecord, OwnRecordAndOwnFile) {
  const auto own = OwnVersionRecord();
  ASSERT_TRUE(own);
  const QString self = QFileInfo("/proc/self/exe").canonicalFilePath();
  EXPECT_EQ(own->Value("InternalName"), QFileInfo(self).fileName());
  const auto byPath = ReadVersionRecord(self);
  ASSERT_TRUE(byPath);
  EXPECT_EQ(byPath->values, own->values);
}

TEST(VersionRecord, FilesWithoutARecord) {
  EXPECT_FALSE(ReadVersionRecord("/bin/sh"));
  EXPECT_FALSE(ReadVersionRecord(QString()));
  EXPECT_FALSE(ReadVersionRecord(Q(fenwix::test::ScratchDir() / "missing")));
  EXPECT_FALSE(ReadVersionRecord(Q(fenwix::test::ScratchDir())));  // a folder
  EXPECT_FALSE(ReadBytes(""));
  const auto fifo = fenwix::test::MakeTempDir() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadVersionRecord(Q(fifo)));  // answers at once instead of waiting for a writer
  EXPECT_FALSE(ReadVersionRecord("/dev/zero"));
}

TEST(VersionRecord, ScanTrustsNothing) {
  const std::string good = Record("Found");
  std::string marker =
      "\x7f"
      "FENWIXVER1";
  marker += '\0';
  struct Case {
    const char* what;
    std::string bytes;
    const char* product;  // nullptr: no record
  };
  const Case cases[] = {
      {"bare record", good, "Found"},
      {"marker at the end", "junk" + marker, nullptr},
      {"no empty key", good.substr(0, good.size() - 1), nullptr},
      {"cut in a value", good.substr(0, good.size() - 5), nullptr},
      {"empty record", marker + std::string(1, '\0'), nullptr},
      {"control character in a key", marker + "Pro\x01" + std::string(1, '\0') + "x" + std::string(2, '\0'), nullptr},
      {"overlong value",
       marker + "ProductName" + std::string(1, '\0') + std::string(100000, 'v') + std::string(2, '\0'), nullptr},
      {"false marker before the real one", marker + "\x02\x03" + good, "Found"},
      {"across the scan's chunk boundary", std::string((1 << 20) - 7, 'z') + good, "Found"},
      {"after a megabyte of zeros", std::string(3 << 20, '\0') + good, "Found"},
  };
  for (const Case& c : cases) {
    const auto record = ReadBytes(c.bytes);
    if (!c.product) {
      EXPECT_FALSE(record) << c.what;
    } else {
      ASSERT_TRUE(record) << c.what;
      EXPECT_EQ(record->Value("ProductName"), QString::fromLatin1(c.product)) << c.what;
    }
  }
}

TEST(VersionRecord, BrokenElfHeadersFallBackToTheScan) {
  // An ELF header whose section table lies far past the end of the file.
  std::string elf(64, '\0');
  elf.replace(0, 4,
              "\x7f"
              "ELF");
  elf[4] = 2;                                          // 64-bit
  elf[5] = 1;                                          // little-endian
  for (int i = 0; i < 8; ++i) elf[0x28 + i] = '\x7f';  // e_shoff
  elf[0x3A] = 64;                                      // e_shentsize
  elf[0x3C] = '\xff';                                  // e_shnum
  elf[0x3D] = '\xff';
  EXPECT_FALSE(ReadBytes(elf));
  const auto record = ReadBytes(elf + Record("AfterBrokenElf"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Value("ProductName"), QStringLiteral("AfterBrokenElf"));
}
