// The built image measured against the disc's room before anything is written: a
// session whose files fit but whose image does not is refused with no WRITE sent, on
// blank and appendable discs of every kind, and one that fits to the sector is written.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "drive/write/WriteEngine.h"
#include "platform/vrec/VirtualRecorder.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
namespace vrec = fenwix::platform::vrec;

constexpr int64_t kFileSectors = 600;

// One file of kFileSectors sectors.
fs::path OneFileFolder(const std::string& hint) {
  fs::path dir = fenwix::test::MakeTempDir(hint);
  std::string data(size_t(kFileSectors) * 2048, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7 + 3) & 0xFF);
  fenwix::test::WriteFile(dir / "payload.bin", data);
  return dir;
}

// Shrinks the disc so that the drive reports room free sectors for the next session.
void LeaveRoom(Recorder& rec, int64_t room) {
  TWriteEngine e(&rec.Drive());
  e.Profile();
  const int64_t free = e.FreeSpace(false);
  ASSERT_GT(free, room);
  vrec::UpdateDriveState(rec.Folder(), [&](vrec::MediumState& s, vrec::SectorImage&) { s.capacity -= free - room; });
}

struct FitCase {
  const char* medium;
  bool appendable;  // a first session left open before
};

std::string Name(const ::testing::TestParamInfo<FitCase>& info) {
  std::string n = std::string(info.param.medium) + (info.param.appendable ? "_appendable" : "_blank");
  for (char& c : n)
    if (c == '-' || c == '+') c = c == '+' ? 'P' : '_';
  return n;
}

// The disc as the run finds it: formatted when it needs it, with a first session kept
// open when the case asks for one, and the tray closed again.
void PrepareDisc(Recorder& rec, bool appendable) {
  FormatWhenNeeded(rec);
  if (!appendable) return;
  Window w;
  SchedulerPoster poster;
  WriteRun first(w, poster, &rec, PROJECT_KIND_DATA, SampleFolder("first", 1), Fs::IsoJoliet, true);
  RunToEnd(rec, first, w);
  ASSERT_EQ(first.MediaStats().Msr.Success, 1);
  rec.Drive().CloseTray(true, 5);
  rec.Drive().Ready(0);
}

uint8_t Kind(bool appendable) { return appendable ? PROJECT_KIND_MULTISESSION : PROJECT_KIND_DATA; }

class SessionFit : public ::testing::TestWithParam<FitCase> {};

// The files alone fit the room; the image, with its structures, does not.
TEST_P(SessionFit, AnImageLargerThanTheRoomIsRefusedBeforeAnyWrite) {
  StartedLog log;
  Recorder rec(GetParam().medium);
  PrepareDisc(rec, GetParam().appendable);
  LeaveRoom(rec, kFileSectors + 4);
  const vrec::MediumState before = rec.State();
  rec.ClearLog();
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, Kind(GetParam().appendable), OneFileFolder("big"), Fs::IsoJoliet, false);
  RunToEnd(rec, run, w);
  EXPECT_TRUE(log.Contains(QStringLiteral("doesn't have enough free sectors"))) << log.All();
  EXPECT_TRUE(rec.Sent(0x2A).empty());
  EXPECT_TRUE(rec.Sent(0x5B).empty()) << "nothing is closed";
  EXPECT_TRUE(rec.Sent(0x53).empty()) << "nothing is reserved";
  EXPECT_EQ(rec.State().tracks.size(), before.tracks.size());
  EXPECT_EQ(rec.State().sessionsClosed, before.sessionsClosed);
  EXPECT_TRUE(w.Closed());
  EXPECT_TRUE(w.FailedLook());
  EXPECT_EQ(run.CompletionStatus(), 2);
}

class ExactFit : public ::testing::TestWithParam<FitCase> {};

// Room for the image to the sector: it is written and reads back as written.
TEST_P(ExactFit, AnImageThatFillsTheRoomExactlyIsWritten) {
  StartedLog log;
  Recorder rec(GetParam().medium);
  PrepareDisc(rec, GetParam().appendable);
  const fs::path folder = OneFileFolder("exact");
  int64_t image = 0;
  {
    // The image's size, learned from a refused run.
    LeaveRoom(rec, kFileSectors + 4);
    Window w;
    SchedulerPoster poster;
    WriteRun probe(w, poster, &rec, Kind(GetParam().appendable), folder, Fs::IsoJoliet, false);
    RunToEnd(rec, probe, w);
    image = probe.Tree().ImageSize();
    ASSERT_GT(image, kFileSectors + 4);
    rec.Drive().CloseTray(true, 5);
    rec.Drive().Ready(0);
  }
  vrec::UpdateDriveState(rec.Folder(), [&](vrec::MediumState& s, vrec::SectorImage&) { s.capacity += image; });
  LeaveRoom(rec, image);
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, Kind(GetParam().appendable), folder, Fs::IsoJoliet, false);
  RunToEnd(rec, run, w);
  EXPECT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
  EXPECT_TRUE(log.Contains(QStringLiteral("Verification done: the disc reads back as written"))) << log.All();
}

// DVD-R DL is written at once, so it has no appendable kind.
INSTANTIATE_TEST_SUITE_P(EveryKind, SessionFit,
                         ::testing::Values(FitCase{"cd-r", false}, FitCase{"cd-r", true}, FitCase{"cd-rw", false},
                                           FitCase{"cd-rw", true}, FitCase{"dvd-r", false}, FitCase{"dvd-r", true},
                                           FitCase{"dvd-rw", false}, FitCase{"dvd-rw", true}, FitCase{"dvd+r", false},
                                           FitCase{"dvd+r", true}, FitCase{"dvd+r-dl", false},
                                           FitCase{"dvd+r-dl", true}, FitCase{"dvd-r-dl", false},
                                           FitCase{"bd-r", false}, FitCase{"bd-r", true}, FitCase{"dvd+rw", false},
                                           FitCase{"dvd-ram", false}, FitCase{"bd-re", false}),
                         Name);

// Shrunk to a few hundred sectors, a dual-layer disc has no layer to break at and a
// full BD-R no room to close: those are left out here.
INSTANTIATE_TEST_SUITE_P(SomeKinds, ExactFit,
                         ::testing::Values(FitCase{"cd-r", false}, FitCase{"cd-r", true}, FitCase{"cd-rw", true},
                                           FitCase{"dvd-r", false}, FitCase{"dvd-r", true}, FitCase{"dvd-rw", true},
                                           FitCase{"dvd+r", false}, FitCase{"dvd+r", true}, FitCase{"dvd+rw", false},
                                           FitCase{"dvd-ram", false}, FitCase{"bd-re", false}),
                         Name);

}  // namespace
