// The drive list over virtual recorders: selection, device changes seen by the
// polling thread, the device wrapper and the writer lists.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "drive/lists/DeviceEnumeration.h"
#include "drive/lists/DeviceWrapper.h"
#include "drive/scsi/AspiConnector.h"
#include "drive/scsi/DeviceChangeThread.h"
#include "platform/base/QelError.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/registry/Registry.h"
#include "tests/support/PumpEvents.h"
#include "tests/support/RegisteredRecorder.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::platform::Registry;
using fenwix::test::kVirtualDrivesKey;
using fenwix::test::PumpUntil;
using Recorder = fenwix::test::RegisteredRecorder;

// A drive list that polls quickly.
class TestAspi : public TAspi {
 public:
  TestAspi() { Setcnx_interface(SIT_Spti); }
  ~TestAspi() override { Disconnect(); }

 protected:
  int DeviceChangePollMs() const override { return 20; }
};

// Holds a drive's mutex on a thread of its own, as another program would.
class MutexHolder {
 public:
  explicit MutexHolder(const std::string& name)
      : thread_([this, name] {
          auto m = fenwix::platform::NamedMutex::Create(QString::fromStdString(name));
          m->Wait(0);
          std::unique_lock guard(lock_);
          held_ = true;
          changed_.notify_all();
          changed_.wait(guard, [&] { return stop_; });
          m->Release();
        }) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return held_; });
  }
  ~MutexHolder() {
    {
      std::lock_guard guard(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool held_ = false, stop_ = false;
  std::thread thread_;
};

// Each test starts with no virtual recorders (tests of one process share a registry).
class DriveList : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    reg.DeleteKey(kVirtualDrivesKey);
  }
};

TEST_F(DriveList, SelectionAndLookups) {
  Recorder d1("one", "dvdrw", "dvd+r"), d2("two", "cdrw", "cd-r");
  TestAspi aspi;
  ASSERT_TRUE(aspi.Connect());
  ASSERT_EQ(aspi.DeviceCount(), 2);
  EXPECT_EQ(aspi.DeviceIndex(), -1);
  EXPECT_EQ(aspi.SelectedDevice(), nullptr);
  EXPECT_FALSE(aspi.HasSelectedDevice());
  EXPECT_NO_THROW(aspi.SetDeviceIndex(1));
  EXPECT_EQ(aspi.SelectedDevice(), aspi.GetDevice(1));
  EXPECT_NO_THROW(aspi.SetDeviceIndex(-1));
  try {
    aspi.SetDeviceIndex(aspi.DeviceCount());
    ADD_FAILURE() << "no error";
  } catch (const EQelError& e) {
    EXPECT_STREQ(e.what(), "Device index out of bound");
  }
  EXPECT_THROW(aspi.SetHostIndex(0), EQelError);
  EXPECT_THROW(aspi.DeviceUnitCode(), EQelError);

  const char lower = char(d2.letter - 'A' + 'a');
  ASSERT_TRUE(aspi.SelectDeviceByDosDevice(lower));
  EXPECT_EQ(aspi.SelectedDevice()->DosDevice(), d2.letter);
  EXPECT_EQ(aspi.DeviceUnitCode(), uint32_t(d2.letter));
  EXPECT_FALSE(aspi.SelectDeviceByDosDevice('Y'));
  EXPECT_EQ(aspi.DeviceIndex(), -1);
  EXPECT_TRUE(aspi.SelectDeviceById(uint32_t(d1.letter)));
  EXPECT_EQ(aspi.SelectedDevice()->DosDevice(), d1.letter);
  aspi.SetDeviceUnitCode(0x12345678);
  EXPECT_EQ(aspi.DeviceIndex(), -1);
  EXPECT_EQ(aspi.GetDeviceByUnitCode(uint32_t(d2.letter))->DosDevice(), d2.letter);
  EXPECT_EQ(aspi.GetDeviceByUnitCode(1), nullptr);
  const std::string text = "Write to " + aspi.GetDevice(1)->UnitString(true) + " now";
  EXPECT_EQ(aspi.GetDeviceIndex(text), 1);
  EXPECT_EQ(aspi.GetDeviceIndex("nothing"), -1);
}

TEST_F(DriveList, PollingThreadReportsDrivesThatComeAndGo) {
  Recorder d1("one", "dvdrw", "dvd+r"), d2("two", "cdrw", "cd-r");
  TestAspi aspi;
  int changes = 0;
  aspi.OnDeviceArrivalOrRemoval = [&](TAspi* sender) {
    EXPECT_EQ(sender, &aspi);
    ++changes;
  };
  ASSERT_TRUE(aspi.Connect());
  ASSERT_TRUE(aspi.DeviceChangeHandlerInstalled());
  ASSERT_EQ(aspi.DeviceCount(), 2);

  d2.Remove();
  ASSERT_TRUE(PumpUntil([&] { return changes == 1; }));
  EXPECT_EQ(aspi.DeviceCount(), 2);  // gone drives stay, offline
  EXPECT_EQ(aspi.OnlineDeviceCount(), 1);
  EXPECT_FALSE(aspi.GetDeviceByDosDevice(d2.letter)->Online());
  EXPECT_TRUE(aspi.GetDeviceByDosDevice(d1.letter)->Online());

  d2.Add();
  ASSERT_TRUE(PumpUntil([&] { return changes == 2; }));
  EXPECT_EQ(aspi.OnlineDeviceCount(), 2);

  Recorder d3("three", "bd", "");
  ASSERT_TRUE(PumpUntil([&] { return changes == 3; }));
  EXPECT_EQ(aspi.DeviceCount(), 3);
  ASSERT_NE(aspi.GetDeviceByDosDevice(d3.letter), nullptr);

  // The thread ends at once when the list disconnects.
  EXPECT_TRUE(aspi.RemoveDeviceChangeHandler());
  EXPECT_FALSE(aspi.DeviceChangeHandlerInstalled());
}

TEST_F(DriveList, ChangeThreadEndsWhenTold) {
  int scans = 0;
  std::mutex lock;
  TDeviceChangeThread thread(
      0,
      [&] {
        std::lock_guard guard(lock);
        ++scans;
        return std::string("D");
      },
      3600000);
  EXPECT_TRUE(thread.Stop());  // woken from an hour-long wait
  std::lock_guard guard(lock);
  EXPECT_EQ(scans, 1);  // the letters at the start; the hour never passed
}

TEST_F(DriveList, WrapperForwardsAndCounts) {
  Recorder d1("one", "dvdrw", "dvd+r");
  TestAspi aspi;
  ASSERT_TRUE(aspi.Connect());
  TAbstractDevice* drive = aspi.GetDevice(0);
  drive->WaitForNewlyInsertedMediaReadiness(10);
  IDevice* a = TDeviceWrapper::Create(drive);
  IDevice* b = TDeviceWrapper::Create(drive);
  EXPECT_EQ(drive->RefCount, 2);
  EXPECT_EQ(a->UnitCode(), uint32_t(d1.letter));
  EXPECT_EQ(a->DosDevice(), d1.letter);
  EXPECT_EQ(a->UnitString().toStdString(), drive->UnitString(true));
  EXPECT_EQ(a->CurrentProfile(), 0x1B);
  EXPECT_EQ(a->InterfaceType(), SIT_Spti);
  EXPECT_TRUE(a->Ready(0));
  uint8_t cdb[16] = {0x28, 0, 0, 0, 0, 0, 0, 0, 1};
  uint8_t sector[2048];
  EXPECT_FALSE(a->FastSendCommand(cdb, 10000, false, sector, sizeof sector, nullptr));  // blank disc
  EXPECT_EQ(a->SenseKey(), drive->SenseKey());
  EXPECT_EQ(a->SenseDetails().toStdString(), drive->GetSenseDetails());

  void* again = nullptr;
  EXPECT_EQ(a->QueryInterface(IDevice::IID, &again), S_OK);
  EXPECT_EQ(again, a);
  EXPECT_EQ(a->QueryInterface(TGuid{}, &again), E_NOINTERFACE);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(a->Release(), 1u);
  EXPECT_EQ(a->CreateStream(nullptr), E_INVALIDARG);
  EXPECT_EQ(a->Release(), 0u);
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(drive->RefCount, 0);
  EXPECT_TRUE(drive->Online());  // still the list's
}

TEST_F(DriveList, WriterListsAndEnumeration) {
  Recorder writer("one", "dvdrw", "dvd+r"), reader("two", "dvdrom", ""), busy("three", "bd", "bd-r");
  TestAspi aspi;
  ASSERT_TRUE(aspi.Connect());
  ASSERT_EQ(aspi.DeviceCount(), 3);
  for (int i = 0; i < 3; ++i) aspi.GetDevice(i)->WaitForNewlyInsertedMediaReadiness(10);

  std::vector<TDeviceListItem> all;
  BuildDeviceList(aspi, all, false, false);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].UnitCode, uint32_t(writer.letter));
  EXPECT_EQ(all[0].Text, aspi.GetDevice(0)->UnitString(true));
  EXPECT_EQ(GetDeviceListIndex(all, aspi.GetDevice(2)), 2);

  std::vector<TWriterListItem> writers;
  GetWriterList(aspi, writers, true);
  ASSERT_EQ(writers.size(), 3u);  // the DVD-ROM's page 2Ah claims CD-R writing
  EXPECT_EQ(std::get<TAbstractDevice*>(writers[0].Object), aspi.GetDevice(0));
  GetWriterList(aspi, writers, false);
  EXPECT_EQ(std::get<uint32_t>(writers[1].Object), uint32_t(reader.letter));

  {
    MutexHolder other(aspi.GetDevice(2)->MutexName());
    std::vector<TDeviceListItem> list;
    BuildDeviceList(aspi, list, true, false, [](TAbstractDevice*, std::string& text) { text = "<" + text + ">"; });
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].Text, "<" + aspi.GetDevice(2)->UnitString(true) + " [Used by Another software]>");
    BuildDeviceList(aspi, list, true, true);
    EXPECT_EQ(list[2].Text, aspi.GetDevice(2)->UnitString(true));
    BuildDeviceList(aspi, list, false, false);
    EXPECT_EQ(list[2].Text, aspi.GetDevice(2)->UnitString(true) + " [Used by Another software]");
  }

  std::vector<std::string> seen;
  Enum_Devices(aspi, [&](IDevice* d, bool readCd, bool readDvd, bool readBd, bool writeCdR, bool writeDvdR,
                         bool writeBdR, bool& stop) {
    seen.push_back(d->UnitString().toStdString());
    EXPECT_TRUE(readCd);
    EXPECT_TRUE(readDvd);
    EXPECT_EQ(readBd, writeBdR);
    EXPECT_TRUE(writeCdR);
    EXPECT_EQ(writeDvdR, seen.size() != 2);
    EXPECT_FALSE(stop);
  });
  EXPECT_EQ(seen.size(), 3u);
  seen.clear();
  Enum_Devices(aspi, [&](IDevice* d, bool, bool, bool, bool, bool, bool, bool& stop) {
    seen.push_back(d->UnitString().toStdString());
    stop = true;
  });
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(aspi.GetDevice(0)->RefCount, 0);

  // An offline drive is left out of the selection box.
  reader.Remove();
  aspi.DoDeviceArrivalOrRemoval();
  BuildDeviceList(aspi, all, false, false);
  EXPECT_EQ(all.size(), 2u);
  // The writer list keeps it, online or not.
  GetWriterList(aspi, writers, false);
  ASSERT_EQ(writers.size(), 3u);
  EXPECT_EQ(std::get<uint32_t>(writers[1].Object), uint32_t(reader.letter));
}

}  // namespace
