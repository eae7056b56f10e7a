#include <gtest/gtest.h>

#include <map>

#include "platform/drives/DriveLetterTable.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/tests/FreshHives.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::platform;
namespace fs = std::filesystem;

namespace {

class DriveLetterTableTest : public fenwix::test::FreshHives {};

const QString kDevicesKey = "\\Software\\Qel\\Fenwix\\Devices";

// A sysfs tree with /class/block/srN links into /devices, as the kernel lays it out.
class FakeSysfs {
 public:
  FakeSysfs() : root_(fenwix::test::MakeTempDir("sys")) {
    fs::create_directories(root_ / "class" / "block");
    fs::create_directories(root_ / "block");
  }
  const fs::path& root() const { return root_; }

  void Add(const std::string& name, const std::string& devicePath, int alignment = -1) {
    const fs::path device = root_ / "devices" / devicePath / "block" / name;
    fs::create_directories(device / "queue");
    if (alignment >= 0) fenwix::test::WriteFile(device / "queue" / "dma_alignment", std::to_string(alignment) + "\n");
    fs::create_symlink(fs::path("../../devices") / devicePath / "block" / name, root_ / "class" / "block" / name);
    fs::create_symlink(fs::path("../devices") / devicePath / "block" / name, root_ / "block" / name);
  }
  void Remove(const std::string& name) {
    fs::remove(root_ / "class" / "block" / name);
    fs::remove(root_ / "block" / name);
  }

 private:
  fs::path root_;
};

fs::path MakeVirtualDrive(const std::string& hint) {
  fs::path folder = fenwix::test::MakeTempDir(hint);
  fenwix::test::WriteFile(folder / "model.json", "{}");
  return folder;
}

std::map<QString, QString> StoredDevices() {
  std::map<QString, QString> stored;
  auto store = Hive(HKEY_CURRENT_USER);
  for (const QString& name : store->ValueNames(kDevicesKey)) stored[name] = store->GetValue(kDevicesKey, name)->Text();
  return stored;
}

TEST_F(DriveLetterTableTest, RealDrivesGetLettersBusTypesAndAlignment) {
  FakeSysfs sys;
  sys.Add("sr10", "pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0", 3);
  sys.Add("sr0", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", 511);
  sys.Add("sr1", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", 511);
  sys.Add("sr2", "pci0000:00/0000:00:1e.0/fw1/fw1.0/host7/target7:0:0/7:0:0:0");
  sys.Add("sr3", "pci0000:00/0000:00:10.0/host8/target8:0:0/8:0:0:0");
  sys.Add("sr4", "pci0000:00/0000:00:1e.0/ieee1394/host9/target9:0:0/9:0:0:0");
  sys.Add("sr5", "virtual/block");
  fs::create_directories(sys.root() / "class" / "block" / "sda");  // not optical
  fs::create_directories(sys.root() / "class" / "block" / "srx");

  DriveLetterTable table(sys.root());
  struct Expected {
    char letter;
    const char* path;
    int32_t bus;
    uint32_t mask;
  };
  const Expected expected[] = {
      {'D', "/dev/sr0", DRIVE_BUS_IDE, 511}, {'E', "/dev/sr1", DRIVE_BUS_USB, 511},
      {'F', "/dev/sr2", DRIVE_BUS_1394, 0},  {'G', "/dev/sr3", DRIVE_BUS_SCSI, 0},
      {'H', "/dev/sr4", DRIVE_BUS_1394, 0},  {'I', "/dev/sr5", DRIVE_BUS_UNKNOWN, 0},
      {'J', "/dev/sr10", DRIVE_BUS_IDE, 3},
  };
  const auto entries = table.Entries();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(entries[i].letter, expected[i].letter);
    EXPECT_EQ(entries[i].devicePath, expected[i].path);
    EXPECT_EQ(entries[i].busType, expected[i].bus);
    EXPECT_EQ(entries[i].alignmentMask, expected[i].mask);
    EXPECT_TRUE(entries[i].present);
    EXPECT_FALSE(entries[i].isVirtual);
  }
  EXPECT_EQ(table.PresentLetters(), "DEFGHIJ");
  EXPECT_EQ(StoredDevices().at("D"), "/dev/sr0");
}

TEST_F(DriveLetterTableTest, LettersStayWithTheirDevicesWhileTheyComeAndGo) {
  FakeSysfs sys;
  sys.Add("sr0", "pci0000:00/ata1/host0/target0:0:0/0:0:0:0");
  sys.Add("sr1", "pci0000:00/ata2/host1/target1:0:0/1:0:0:0");
  DriveLetterTable table(sys.root());
  ASSERT_EQ(table.PresentLetters(), "DE");
  EXPECT_FALSE(table.Rescan());  // nothing changed

  sys.Remove("sr0");
  EXPECT_TRUE(table.Rescan());
  auto d = table.FindByLetter('d');
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->present);
  EXPECT_FALSE(d->isVirtual);  // still known as a real drive while away
  EXPECT_EQ(table.PresentLetters(), "E");

  // A new drive does not take the absent one's letter.
  sys.Add("sr2", "pci0000:00/ata3/host2/target2:0:0/2:0:0:0");
  EXPECT_TRUE(table.Rescan());
  EXPECT_EQ(table.FindByPath("/dev/sr2")->letter, 'F');

  sys.Add("sr0", "pci0000:00/ata1/host0/target0:0:0/0:0:0:0");
  EXPECT_TRUE(table.Rescan());
  EXPECT_EQ(table.FindByPath("/dev/sr0")->letter, 'D');
  EXPECT_EQ(table.PresentLetters(), "DEF");

  // Another table (another run of a program) sees the same letters.
  sys.Remove("sr1");
  DriveLetterTable later(sys.root());
  EXPECT_EQ(later.FindByPath("/dev/sr1")->letter, 'E');
  EXPECT_EQ(later.PresentLetters(), "DF");
}

TEST_F(DriveLetterTableTest, VirtualDrivesFromTheEnvironmentAndTheRegistry) {
  FakeSysfs sys;
  sys.Add("sr0", "pci0000:00/ata1/host0/target0:0:0/0:0:0:0");
  const fs::path a = MakeVirtualDrive("va");
  const fs::path b = MakeVirtualDrive("vb");
  const fs::path notADrive = fenwix::test::MakeTempDir("plain");  // no model.json
  const fs::path c = MakeVirtualDrive("vc");
  const std::string list = ":" + a.string() + "/:" + notADrive.string() + "::" + b.string() + "/.";
  setenv("FENWIX_VIRTUAL_DRIVES", list.c_str(), 1);
  auto store = Hive(HKEY_CURRENT_USER);
  store->SetValue("\\Software\\Qel\\Fenwix\\VirtualDrives", "any name",
                  RegValue::String(QString::fromStdString(c.string())));
  store->SetValue("\\Software\\Qel\\Fenwix\\VirtualDrives", "again",
                  RegValue::String(QString::fromStdString(a.string())));
  store->SetValue("\\Software\\Qel\\Fenwix\\VirtualDrives", "number", RegValue::Dword(5));

  DriveLetterTable table(sys.root());
  EXPECT_EQ(table.PresentLetters(), "DEFG");
  EXPECT_EQ(table.FindByPath("/dev/sr0")->letter, 'D');
  for (const auto& [path, letter] : {std::pair{a, 'E'}, {b, 'F'}, {c, 'G'}}) {
    auto entry = table.FindByPath(path.string() + "/");
    ASSERT_TRUE(entry) << path;
    EXPECT_EQ(entry->letter, letter);
    EXPECT_TRUE(entry->isVirtual);
    EXPECT_TRUE(entry->present);
    EXPECT_EQ(entry->devicePath, path.string());
  }
  EXPECT_FALSE(table.FindByPath(notADrive.string()));

  // A virtual drive whose folder loses its state file is away but keeps its letter.
  fs::remove(b / "model.json");
  EXPECT_TRUE(table.Rescan());
  auto away = table.FindByLetter('F');
  ASSERT_TRUE(away);
  EXPECT_FALSE(away->present);
  EXPECT_TRUE(away->isVirtual);
  EXPECT_EQ(table.PresentLetters(), "DEG");
}

// Letters held by absent drives are skipped while others are free; a virtual drive
// whose folder is gone frees its letter; with none free, the drive absent longest
// gives its letter up. The last letter is Z.
TEST_F(DriveLetterTableTest, LettersInUseAreSkippedAndTheLastLetterIsZ) {
  auto store = Hive(HKEY_CURRENT_USER);
  store->SetValue(kDevicesKey, "D", RegValue::String("/dev/sr99"));
  store->SetValue(kDevicesKey, "e", RegValue::String("/home/x/gone"));
  store->SetValue(kDevicesKey, "Notes", RegValue::String("/dev/sr0"));  // not a letter
  FakeSysfs sys;
  for (int i = 0; i < 25; ++i) sys.Add("sr" + std::to_string(i), "host" + std::to_string(i));

  DriveLetterTable table(sys.root());
  EXPECT_EQ(table.FindByPath("/dev/sr0")->letter, 'E');  // the deleted folder's letter
  EXPECT_EQ(table.FindByPath("/dev/sr21")->letter, 'Z');
  EXPECT_EQ(table.FindByPath("/dev/sr22")->letter, 'D');  // the absent drive's letter
  EXPECT_FALSE(table.FindByPath("/dev/sr23"));            // every letter is present
  EXPECT_FALSE(table.FindByPath("/dev/sr99"));
  EXPECT_EQ(table.Entries().size(), 23u);
  EXPECT_EQ(table.PresentLetters(), "DEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(DriveLetterTableTest, TheDriveAbsentLongestGivesItsLetterUp) {
  FakeSysfs sys;
  for (int i = 0; i < 23; ++i) sys.Add("sr" + std::to_string(i), "host" + std::to_string(i));
  DriveLetterTable table(sys.root());
  ASSERT_EQ(table.Entries().size(), 23u);
  // sr5 (I:) went first, sr3 (G:) later.
  sys.Remove("sr5");
  sys.Remove("sr3");
  table.Rescan();
  auto store = Hive(HKEY_CURRENT_USER);
  store->SetValue(kDevicesKey + "\\AbsentSince", "I", RegValue::Qword(1000));
  store->SetValue(kDevicesKey + "\\AbsentSince", "G", RegValue::Qword(2000));

  const fs::path newcomer = MakeVirtualDrive("vnew");
  setenv("FENWIX_VIRTUAL_DRIVES", newcomer.string().c_str(), 1);
  table.Rescan();
  EXPECT_EQ(table.FindByPath(newcomer.string())->letter, 'I');
  EXPECT_EQ(table.FindByPath("/dev/sr3")->letter, 'G');
  EXPECT_FALSE(table.FindByPath("/dev/sr5"));

  // A virtual drive's letter comes free once its folder is deleted.
  fs::remove_all(newcomer);
  table.Rescan();
  EXPECT_FALSE(table.FindByLetter('I'));
  EXPECT_EQ(StoredDevices().count("I"), 0u);
  unsetenv("FENWIX_VIRTUAL_DRIVES");
}

TEST_F(DriveLetterTableTest, SysfsRootComesFromTheEnvironment) {
  FakeSysfs sys;
  sys.Add("sr3", "pci0000:00/usb1/1-1/host3/target3:0:0/3:0:0:0", 1);
  setenv("FENWIX_SYSFS_ROOT", sys.root().c_str(), 1);
  DriveLetterTable table;
  ASSERT_EQ(table.Entries().size(), 1u);
  EXPECT_EQ(table.Entries()[0].busType, DRIVE_BUS_USB);
  EXPECT_EQ(table.Entries()[0].alignmentMask, 1u);
}

// Scans a sysfs root with the shared drive sr0 while its own virtual drives appear
// one by one; fails when a letter it was given moves or is lost.
FENWIX_CHILD_ROLE(drive_scanner) {
  std::map<std::string, char> first;
  std::string list;
  for (size_t i = 1; i < args.size(); ++i) {
    list += args[i] + ":";
    setenv("FENWIX_VIRTUAL_DRIVES", list.c_str(), 1);
    DriveLetterTable table(args.at(0));
    for (const auto& entry : table.Entries()) {
      auto [it, added] = first.emplace(entry.devicePath, entry.letter);
      if (!added && it->second != entry.letter) return 3;
    }
    if (!table.FindByPath(args[i])) return 2;
  }
  return 0;
}

TEST_F(DriveLetterTableTest, ProcessesScanningAtOnceNeverGiveADeviceTwoLetters) {
  FakeSysfs sys;
  sys.Add("sr0", "pci0000:00/ata1/host0/target0:0:0/0:0:0:0");
  std::vector<std::string> argsA = {sys.root().string()}, argsB = argsA;
  for (int i = 0; i < 10; ++i) {
    argsA.push_back(MakeVirtualDrive("a").string());
    argsB.push_back(MakeVirtualDrive("b").string());
  }
  auto a = fenwix::test::StartChild("drive_scanner", argsA);
  auto b = fenwix::test::StartChild("drive_scanner", argsB);
  ASSERT_EQ(a.Wait(), 0);
  ASSERT_EQ(b.Wait(), 0);

  const auto stored = StoredDevices();
  EXPECT_EQ(stored.size(), 21u);
  std::map<QString, int> letterCount;
  for (const auto& [letter, path] : stored) ++letterCount[path];
  for (const auto& [path, count] : letterCount) EXPECT_EQ(count, 1) << path.toStdString();
  EXPECT_EQ(stored.at("D"), "/dev/sr0");  // the shared drive was first in both
}

}  // namespace
