// Whether a disc in a given state takes the project: a table of the disc details the
// drive reports, the project and the answers given, against what the check decides,
// asks and shows. The rows state what the check does today.
#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <vector>

#include "apps/engine/core/tests/StepRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kCdR = 0x09, kCdRw = 0x0A, kDvdMinusR = 0x11, kDvdPlusR = 0x1B;
constexpr int64_t k74Minutes = 783216000;  // audio bytes: 333000 frames of 2352
constexpr int64_t k99Minutes = 1047816000;
constexpr int64_t kIncompleteAsEmpty = 2295104;

TDiscDetails Disc(uint16_t profile, TDiscStatus status, int64_t blank, int64_t free = 0) {
  TDiscDetails d;
  d.Present = true;
  d.Profile = profile;
  d.ProfileName = QStringLiteral("TestMedium");
  d.DiscStatus = status;
  d.BlankSize = blank;
  d.FreeSize = free;
  d.Sessions = status == TDiscStatus::Empty ? 0 : 1;
  return d;
}

TDiscDetails With(TDiscDetails d, void (*change)(TDiscDetails&)) {
  change(d);
  return d;
}

// A data project of one small file, loaded from a folder; its kind set afterwards.
struct Check {
  TAnswerWindow window;
  QueuePoster poster;
  std::unique_ptr<StepRun> run;
  explicit Check(uint8_t kind, int64_t bigBytes = 0) {
    const fs::path dir = fenwix::test::MakeTempDir("capacity") / "Holiday";
    fenwix::test::WriteFile(dir / "a.txt", "a");
    if (bigBytes > 0) {
      QFile big(QString::fromStdString((dir / "big.bin").string()));
      EXPECT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(bigBytes));
    }
    run = std::make_unique<StepRun>(window, poster, QStringList{});
    window.Answers().Set(QStringLiteral("Folder"), QString::fromStdString(dir.string()));
    EXPECT_TRUE(run->Load());
    run->Project().SetProjectMode(kind);
  }
};

struct CapacityCase {
  const char* name;
  uint8_t kind;
  TDiscDetails disc;
  int64_t required;
  std::vector<std::pair<TQuestion, TAnswer>> answers;
  bool accepted;
  std::vector<TQuestion> asked;
  const char* caption = "";  // the step caption left
  const char* logLine = "";  // a line the check logs
  bool hdBurn = false;       // Wd_HdBurn
  bool eraseRw = false;      // Ms_EraseRw
};

const TDiscDetails cdr = Disc(kCdR, TDiscStatus::Empty, k74Minutes);
const TDiscDetails smallCdr = Disc(kCdR, TDiscStatus::Empty, 300'000'000);
const TDiscDetails cdrw =
    With(Disc(kCdRw, TDiscStatus::Incomplete, 700'000'000, 300'000'000), [](TDiscDetails& d) { d.Erasable = true; });
const TDiscDetails openDvd = Disc(kDvdMinusR, TDiscStatus::Incomplete, 4'000'000'000, 3'000'000'000);
const char* notEnough = "This media doesn't have enough free space.";
const CapacityCase kCases[] = {
    {"audio overburn of ten seconds",
     PROJECT_KIND_AUDIOCD,
     cdr,
     k74Minutes + int64_t{10} * 176400,
     {},
     true,
     {},
     "",
     "0'10\" Overburn on CD-R media is required"},
    {"audio of 99 minutes fits no CD",
     PROJECT_KIND_AUDIOCD,
     cdr,
     k99Minutes,
     {},
     false,
     {},
     "The audio CD is too long for any CD."},
    {"audio for a 90 minute CD, confirmed",
     PROJECT_KIND_AUDIOCD,
     cdr,
     900'000'000,
     {{TQuestion::AudioCdLength, TAnswer::Yes}},
     true,
     {TQuestion::AudioCdLength},
     "",
     "Big overburn attempted : 85:02:"},
    {"audio for a 90 minute CD, not confirmed",
     PROJECT_KIND_AUDIOCD,
     cdr,
     900'000'000,
     {{TQuestion::AudioCdLength, TAnswer::No}},
     false,
     {TQuestion::AudioCdLength}},
    {"HD Burn doubles a CD-R that supports it",
     PROJECT_KIND_DATA,
     With(smallCdr, [](TDiscDetails& d) { d.HdBurnSupport = true; }),
     450'000'000,
     {},
     true,
     {},
     "",
     "HD BURN will be used",
     true},
    {"no HD Burn without the drive's support",
     PROJECT_KIND_DATA,
     smallCdr,
     450'000'000,
     {},
     false,
     {},
     notEnough,
     "",
     true},
    {"no HD Burn beyond twice the disc",
     PROJECT_KIND_DATA,
     With(smallCdr, [](TDiscDetails& d) { d.HdBurnSupport = true; }),
     600'000'000,
     {},
     false,
     {},
     notEnough,
     "",
     true},
    {"packet-formatted DVD-R",
     PROJECT_KIND_DATA,
     With(openDvd, [](TDiscDetails& d) { d.PacketFormatted = true; }),
     5000,
     {},
     false,
     {},
     "This DVD-R is formatted for packet writing, and can't be used for DVD-VIDEO or ISO burning"},
    {"an open disc of the empty size counts as blank",
     PROJECT_KIND_DATA,
     Disc(kDvdMinusR, TDiscStatus::Incomplete, kIncompleteAsEmpty, kIncompleteAsEmpty),
     5000,
     {},
     true,
     {}},
    {"an open disc for a data project that adds no session",
     PROJECT_KIND_DATA,
     openDvd,
     5000,
     {},
     false,
     {},
     "This media isn't blank, but still writable (multisession), and is not supported for this project."},
    {"an open disc takes a multisession project", PROJECT_KIND_MULTISESSION, openDvd, 5000, {}, true, {}},
    {"erasable disc with data: Yes blanks it",
     PROJECT_KIND_MULTISESSION,
     cdrw,
     5000,
     {{TQuestion::BlankErasable, TAnswer::Yes}},
     true,
     {TQuestion::BlankErasable},
     "",
     "",
     false,
     true},
    {"erasable disc with data: No uses it as is",
     PROJECT_KIND_MULTISESSION,
     cdrw,
     5000,
     {{TQuestion::BlankErasable, TAnswer::No}},
     true,
     {TQuestion::BlankErasable},
     "",
     "",
     false,
     true},
    {"erasable disc with data: Cancel refuses it",
     PROJECT_KIND_MULTISESSION,
     cdrw,
     5000,
     {{TQuestion::BlankErasable, TAnswer::Cancel}},
     false,
     {TQuestion::BlankErasable},
     "Please insert another writable media.",
     "",
     false,
     true},
    {"erasable disc with data, used as is when not to be asked", PROJECT_KIND_MULTISESSION, cdrw, 5000, {}, true, {}},
    {"erasable disc used as is, too small even when blank",
     PROJECT_KIND_MULTISESSION,
     cdrw,
     800'000'000,
     {{TQuestion::BlankErasable, TAnswer::No}},
     false,
     {TQuestion::BlankErasable},
     "This multisession media doesn't have enough free space.",
     "",
     false,
     true},
};
TEST(DiscCapacity, EachDiscStateDecidesAsksAndShows) {
  for (const CapacityCase& c : kCases) {
    SCOPED_TRACE(c.name);
    StartedLog log;
    Check check(c.kind);
    check.run->Settings().SetWd_HdBurn(c.hdBurn);
    check.run->Settings().SetMs_EraseRw(c.eraseRw);
    for (const auto& [q, a] : c.answers) check.window.Answers().Set(q, a);
    check.run->DiscInfo() = c.disc;
    check.run->SetRequiredSize(c.required);
    EXPECT_EQ(check.run->CheckDiscCapacity(), c.accepted) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(check.window.Asked(), c.asked);
    EXPECT_EQ(check.window.StepCaption(), QString::fromUtf8(c.caption));
    if (*c.logLine) {
      EXPECT_TRUE(log.HasStart(QString::fromUtf8(c.logLine))) << log.Lines().join('\n').toStdString();
    }
  }
}

// A project larger than the disc kind holds is written only after Yes; No ends the run.
TEST(DiscCapacity, SizeLimitAskedByTheProjectSizeCheck) {
  for (const TAnswer answer : {TAnswer::Yes, TAnswer::No}) {
    SCOPED_TRACE(answer == TAnswer::Yes ? "Yes" : "No");
    StartedLog log;
    Check check(PROJECT_KIND_DATA, 4'800'000'000);
    check.window.Answers().Set(TQuestion::SizeLimit, answer);
    check.run->DiscInfo() = Disc(kDvdPlusR, TDiscStatus::Empty, 4'700'000'000);
    EXPECT_EQ(check.run->CheckProjectSize(), answer == TAnswer::Yes);
    EXPECT_EQ(check.window.Asked(), std::vector<TQuestion>{TQuestion::SizeLimit});
    EXPECT_EQ(check.window.Closed(), answer == TAnswer::No);
  }
}

}  // namespace
