#pragma once
// A run of the engine's image, write and completion steps on the virtual recorder, as
// loading and the writer choice leave it, for the write tests.

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/AnswerWindow.h"
#include "apps/engine/core/tests/StartedLog.h"
#include "apps/engine/core/tests/ProjectMaker.h"
#include "drive/write/tests/WriteTestSupport.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/vrec/FaultRules.h"
#include "image/tree/ImageTree.h"
#include "image/tree/VolumeParameters.h"

namespace enginetest {

namespace fs = std::filesystem;
using fenwix::test::Recorder;

inline const QString kKey = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");

// The answer-file window answering the abort question with yes, with hooks on the
// step captions and the progress positions.
struct Window : TAnswerWindow {
  std::function<void(const QString&)> onCaption;
  std::function<void(int64_t)> onProgress;
  Window() { Answers().Set(TQuestion::AbortWrite, TAnswer::Yes); }
  void SetStepCaption(const QString& c) override {
    TAnswerWindow::SetStepCaption(c);
    if (onCaption) onCaption(c);
  }
  void SetProgress(int64_t, int64_t, int64_t position) override {
    if (onProgress) onProgress(position);
  }
  bool FailedLook() const { return Outcome() && Outcome()->Failed; }
  QString Retry() const { return Outcome() ? Outcome()->RetryCaption : QString(); }
};

// The buffer's end arrives through the recorder's scheduler, as on the window's loop.
struct SchedulerPoster : IBufferPoster {
  fenwix::test::FakeScheduler* scheduler = nullptr;
  void PostToOwner(std::function<void()> call) override { scheduler->Post(std::move(call)); }
};

enum class Fs { IsoJoliet, DvdVideo, Udf250 };

// The steps before the image, as loading and the writer choice leave the run.
class WriteRun : public TEngineRun {
 public:
  // Every write is read back (Gen_VerifyMedia) unless the command line asks for it.
  WriteRun(Window& w, SchedulerPoster& p, Recorder* rec, uint8_t kind, fs::path folder, Fs fs, bool keepOpen,
           const QStringList& args = {})
      : TEngineRun(w, p, TCmdLine(QStringList{QStringLiteral("tarvex")} + args), kKey),
        rec_(rec),
        kind_(kind),
        folder_(std::move(folder)),
        fs_(fs),
        keepOpen_(keepOpen) {
    w.SetRun(*this);
    if (rec) p.scheduler = &rec->Scheduler();
    Settings().SetGen_VerifyMedia(args.isEmpty());
  }
  using TEngineRun::BufferStopped;
  using TEngineRun::QuerySector;
  void SetIsoFile(const fs::path& f) { FIsoTargetFile = QString::fromStdString(f.string()); }
  void SetLayerBreakOverride(int32_t v) { FOverrideLayerBreak = v; }
  void SetRequiredSize(int64_t v) { FRequiredSize = v; }
  bool Prepare() { return PrepareDrive(); }
  TImageTree& Tree() { return *UdfImage; }

 protected:
  // The engine's own choice, through the dialog, in place of the fixed writer below.
  bool ChooseAsTheUser() { return TEngineRun::ChooseDestination(); }
  void LoadProject() override { ProjectLoaded(InstallProject()); }
  // The test's project in place of the sources the run would scan.
  virtual bool InstallProject() {
    InstallTestProject(FProject, Settings(), kind_, keepOpen_);
    if (folder_.empty()) return true;
    TImageTree& t = *UdfImage;
    t.IncludeIso = fs_ != Fs::Udf250;
    t.IncludeJoliet = fs_ == Fs::IsoJoliet;
    t.IncludeIsoFileVersion = true;
    t.IncludeUdf = fs_ != Fs::IsoJoliet;
    t.SetUDF_Rev(fs_ == Fs::Udf250 ? UDF_250 : UDF_102);
    if (!t.ScanList({QString::fromStdString(folder_.string())}, false, false)) return false;
    SetVolumeLabel(t.Volume(), QStringLiteral("FENWIX_TEST"));
    return true;
  }
  bool ChooseDestination() override {
    FWriteDevice = rec_ ? 'R' : 0;
    return InitWriteEngine(rec_ ? &rec_->Drive() : nullptr);
  }
  bool CheckProjectSize() override { return true; }

 private:
  Recorder* rec_;
  uint8_t kind_;
  fs::path folder_;
  Fs fs_;
  bool keepOpen_;
};

// Runs the steps and lets the recorder's events flow until the run has its outcome;
// a window left open for the user is then closed.
void RunToEnd(Recorder& rec, WriteRun& run, Window& w);

// The recorder's disc as an image file in a new folder.
fs::path Export(Recorder& rec, const std::string& name);
// 7-Zip reads the volume descriptors at sector 16 only. A copy of the disc with those of
// the session at start there is what it sees through a reader that takes the last
// session from the TOC (the kernel's isofs); the directories' addresses stay absolute.
fs::path LastSessionFirst(const fs::path& disc, int64_t start);
// Where the drive's TOC puts the last session, and the disc status its disc information
// gives (the tray closed again first).
int64_t LastSessionStart(Recorder& rec);
int DiscStatusOf(Recorder& rec);
// The files isoinfo lists in the session at start, as "/path" lines.
std::string IsoinfoListing(const fs::path& image, int64_t start);
// The session at start, extracted by xorriso (or 7-Zip, through LastSessionFirst),
// holds the expected folder's files and nothing else, byte for byte.
::testing::AssertionResult XorrisoReadsAs(const fs::path& image, int64_t start, const fs::path& expected);
::testing::AssertionResult SevenZipReadsAs(const fs::path& image, int64_t start, const fs::path& expected);
// Every file the folders hold, the later ones replacing the earlier.
fs::path Union(const std::vector<fs::path>& folders);

// The whole run, the writer taken in the answer file's dialog as a user would.
// Without verification; Ms_EraseRw on, so that an appendable rewritable disc is asked about.
class ChosenRun : public WriteRun {
 public:
  ChosenRun(Window& w, SchedulerPoster& p, Recorder& rec, uint8_t kind, fs::path folder, bool keepOpen)
      : WriteRun(w, p, &rec, kind, std::move(folder), Fs::IsoJoliet, keepOpen), rec_(rec) {
    w.Answers().Set(QStringLiteral("Writer"), QStringLiteral("R"));
    Settings().SetGen_VerifyMedia(false);
    Settings().SetMs_EraseRw(true);
  }

 protected:
  bool ChooseDestination() override { return ChooseAsTheUser(); }
  TAbstractDevice* DeviceOfLetter(char l) override { return l == 'R' ? &rec_.Drive() : nullptr; }
  std::vector<std::pair<char, QString>> Writers(bool) override {
    return {{'R', QStringLiteral("QEL Virtual recorder")}};
  }

 private:
  Recorder& rec_;
};

// A sample folder: text, a nested folder, a non-ASCII name and a file of a few sectors.
fs::path SampleFolder(const std::string& hint, uint8_t seed);
// The completion status the last run left in the registry.
int CompletionStatus();
// Overwrite media arrive unformatted; the destination choice formats them first.
void FormatWhenNeeded(Recorder& rec);
// The last record of the statistics file.
std::vector<uint8_t> LastStatsRecord();
// The sense on the from-th to the to-th matching command, on the blocks of lba.
fenwix::platform::vrec::FaultRule Rule(int opcode, const char* sense, int from, int to, int64_t lba = -1);

}  // namespace enginetest
