#pragma once
// One run of Tarvex, without widgets: its start, the sequence of steps (load,
// destination, size, image and write), cancelling and closing, the completion status
// left in the registry, the mutex guarding shared temporary files and the follow-up
// command at exit. The window (IEngineWindow) shows it; tests drive it directly.
//
// The steps are virtual functions of their own, each logging why it fails.

#include <QDate>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "apps/engine/buffer/Buffer.h"
#include "apps/engine/core/DiscDetails.h"
#include "apps/engine/core/EngineWindow.h"
#include "apps/engine/core/MediaStatEntry.h"
#include "apps/engine/core/ProjectFacts.h"
#include "apps/engine/core/FxCDTweak.h"
#include "apps/engine/core/ParamHolder.h"
#include "foundation/system/CmdLine.h"
#include "platform/ipc/SharedUse.h"

class QElapsedTimer;
class TAbstractDevice;
class TAspi;
class TFenwixProject;
class TFenwixSettings;
class TImageTree;
class TMediaInsertedDetails;
class TEngineWriter;
class TEtr;
template <class TResult>
class TBackgroundWork;
class TScanProgress;
struct TScanResult;
struct TSourceContent;
struct TAudioCdImageResult;
struct TReadBackResult;
class TStream;
class TWriteEngine;

// The run's phase; only WRS_WRITE is ever set, when the ring buffer starts.
enum TWriteStep { WRS_BROWSEFILES, WRS_COPYDATATOIMG, WRS_COPYAUDIOTOIMG, WRS_WRITE };

// What a disc state's check decided. A disc taken to be erased in the same answer
// skips the report of the detected disc and the volume name, as it always has.
enum class TDiscFit { Refused, Fits, FitsOnceErased };
// Erasing the disc in the writer: not asked yet, agreed to (or automatic), declined
// with the disc refused, or declined with the disc written as it is.
enum class TEraseChoice { Unasked, Erase, Declined, UseAsIs };

// The window's place as the registry keeps it; a missing value leaves the window's own.
struct TWindowPlacement {
  bool Maximised = false;
  std::optional<int> X, Y, Width, Height;
  int LVTimeWidth = 140;
};

// The writer dialog's choice: a drive by letter, or the ISO image file.
struct TWriterChoice {
  char Letter = 0;
  bool IsoFile = false;
  QString Speed;          // "8x" or "Max"; empty keeps the preselected speed
  bool Answered = false;  // made by an answer file, not by a user in the dialog
  QString VolumeName;     // as the dialog shows it; taken when Edited
  bool VolumeNameEdited = false;
};

class TEngineRun {
 public:
  // The creation of the main form: marks the run in the registry under productKey
  // ("CompletionStatus" -1, no "LastWriteDevice"), loads and saves the settings,
  // makes the image tree and the ring buffer (2048-byte sectors, 1600, blocks of 16).
  TEngineRun(IEngineWindow& window, IBufferPoster& poster, TCmdLine cmdLine, QString productKey);
  virtual ~TEngineRun();
  TEngineRun(const TEngineRun&) = delete;
  TEngineRun& operator=(const TEngineRun&) = delete;

  // When the window is first shown: the log's line limit and order, the overrides.
  void Show();
  // The first activation: activates the parameter holder and starts the sequence.
  void FirstActivation();

  // Cancel (or Close, once the run has finished) clicked.
  void CancelClick();
  // A termination signal (its name given): logged, then the run stops as Cancel stops
  // it, without asking. A disc being closed is let finish; a finished run closes.
  void Interrupt(const QString& Signal);
  TRunState State() const { return FState; }
  // Whether the window may close now; refused while the buffer runs.
  bool CloseQuery();
  // The window closes: the completion status and the writer's letter.
  void Close();
  // The window goes: gives up the mutex, then starts the follow-up command.
  void Destroy();

  // Whether another engine uses the shared temporary files ("FENWIXCD_RUNNING"),
  // which every engine joins at its creation and leaves when it goes. Asked anew on
  // every call: an engine that started later counts as well.
  bool OtherInstanceRunning();
  bool HoldsRunningMutex() const { return FAppMutex != nullptr; }

  TWindowPlacement LoadWindowPlacement() const;
  // Written only when the product key exists.
  void SaveWindowPlacement(const TWindowPlacement& placement) const;
  // Stores Disp_ShowDetails and saves the settings; true when the value changed.
  bool SetDetailedView(bool value);
  bool DetailedView() const { return FDetailedView; }

  // 0 after a successful write, else 2: what "CompletionStatus" gets at close.
  int CompletionStatus() const { return FSuccess == 1 ? 0 : 2; }
  // The outcome of the write, as the statistics record keeps it (1: success).
  void SetSuccess(uint8_t value) {
    FSuccess = value;
    FMediaStats.Msr.Success = value;
  }

  // The chosen writer's engine; a null drive is the image-file target (no engine).
  bool InitWriteEngine(TAbstractDevice* Drive);
  TMediaStatEntry& MediaStats() { return FMediaStats; }
  bool WriteFailed() const { return FWriteFailed; }
  int32_t FailedSector() const { return FFailedSector; }
  // The "Another copy" / "Retry" button: the next disc gets the same image.
  void RetryClick();

  bool Cancelled() const { return FCancelled; }
  TWriteStep Step() const { return FStep; }
  TBuffer& Buffer() { return *FBuffer; }
  TEtr& TimeEstimate() { return *TimeEstim; }
  TFenwixSettings& Settings() { return *FSettings; }
  const TFxCDTweak& Tweak() const { return FTweak; }
  TParamHolder& PH() { return FPH; }
  const QString& InputFilelistName() const { return FInputFilelistName; }
  const QString& ProductKey() const { return FProductKey; }

  // --- loading and destination (ProjectLoading, DestinationChoice, DiscCapacity,
  // VolumeName, ProjectSize): what the image and write steps take over ---------------
  TFenwixProject& Project() { return *FProject; }
  TImageTree& ImageTree() { return *UdfImage; }
  // The writer's engine, null for an ISO file; FTemporaryImageFile is the image to
  // build (the ISO file itself for kinds 5 and 6).
  TWriteEngine* WriteEngine() const;
  const QString& TemporaryImageFile() const { return FTemporaryImageFile; }
  int64_t RequiredSize() const { return FRequiredSize; }
  float UserFloatSpeed() const { return FUserFloatSpeed; }
  const QString& VolumeName() const { return FVolumeName; }
  const TDiscDetails& Disc() const { return FDisc; }
  // The drives, scanned on first use.
  TAspi& Drives();
  // The writers to offer: letter and description; rescan looks for drives again.
  virtual std::vector<std::pair<char, QString>> Writers(bool Rescan);
  // The writer dialog's OK: takes the choice and checks the disc in the drive; false
  // (the reason logged and shown) keeps the dialog open.
  bool AcceptWriter(const TWriterChoice& choice);
  // Reads the selected drive's disc again.
  void RefreshDisc();
  // Selects the drive of the letter and reads its disc, without any check (the
  // writer dialog's look at a writer); no disc when the letter names no drive.
  const TDiscDetails& LookAtWriter(char Letter);
  // The drive layer's judgement of the looked-at disc for this project; null before a
  // look at a drive.
  TMediaInsertedDetails* MediaDetails() const { return FMediaDetails.get(); }
  // Whether the disc can take this project at all (the dialog's "Ok" / "Can't start").
  bool DiscSuits() const;
  // Whether the looked-at disc's kind can take this project (a DVD-Video no CD); true
  // for a disc whose kind is not known, which the capacity check judges.
  bool DiscKindSuits() const;
  // Whether to offer making this project a multisession one: the looked-at disc holds
  // an open session whose file system the evaluation could read. A session that cannot
  // be read is never offered: adding to it would lose its files.
  bool MultisessionSwitchOffered() const;
  // The answer to the offer, kept by the evaluation: Switch makes the project a
  // multisession one that imports the previous sessions; otherwise they are skipped.
  void AnswerMultisessionSwitch(bool Switch);
  // The explanation of the disc for this project: a header line, then the description.
  QString DiscStatusText() const;
  // Whether the disc can take the project, by its state; a refusal says why.
  bool CheckDiscCapacity();
  // Why the last writer choice was refused (with the sizes when the disc is too
  // small), for the writer dialog; empty when it was not.
  const QString& Refusal() const { return FRefusal; }
  bool PromptToErase();
  // The speed the writer dialog shows first: the command line's, else the project's.
  QString PreselectedWriteSpeed();
  QString ProposeVolumeName() const;
  QString ComputeVolumeName(bool Ask);
  void EnsureVolumeName();

 protected:
  // The steps of the run. The first reads the sources, on a thread of its own where it
  // scans (the window keeps running and Cancel stops it), and always ends in one call
  // of ProjectLoaded, at once or when the scan has ended.
  virtual void LoadProject();
  // The steps after it, up to the write; a step that failed ends the run (the window is
  // asked to close and the completion step runs).
  virtual void ProjectLoaded(bool Loaded);
  virtual bool ChooseDestination();
  virtual bool CheckProjectSize();
  virtual bool ProcessProject();
  // After the write or a failed sequence: finishes the run and closes the window.
  virtual void Completion();
  // The ring buffer's start and stop, on the main thread.
  virtual void BufferStarted();
  virtual void BufferStopped(bool Aborted);

  void LogStartLines();
  // Whether the run is to stop: Cancel, or the tree's stop flag, which a signal raises
  // while the main thread is busy; the flag seen first makes the run a cancelled one.
  bool CancelRequested();
  // The run's phase, shown by the window.
  void SetState(TRunState State);
  bool AskToAbortTheWrite();

  // Loading and destination.
  // The folder the user chooses, scanned into the project and the tree.
  void LoadChosenFolder();
  // Scan runs on the scan's thread; ScanEnded follows on this one. A list given is the
  // one being read (removed once read when RemoveList).
  void StartScan(std::function<bool()> Scan, const QString& List, bool RemoveList);
  void ScanEnded(const TScanResult& Result, const QString& List, bool RemoveList);
  // A scan stopped by Cancel (a question answered Cancel has said so already).
  bool ScanCancelled();
  // What follows the scan: the offer of a video or audio disc, the tree's settings and
  // the first size figure.
  bool TakeScannedSources(const TSourceContent& Content);
  void DetectContent(const TSourceContent& Content);
  // No video folder: an audio CD is offered when the audio files fit one.
  void OfferAudioCd(const TSourceContent& Content);
  // Every entry the project left out, named with its reason.
  void LogSkippedFiles();
  // An audio CD or MP3 disc whose files cannot all be read (or, for MP3, are not MP3)
  // is refused, unless the user leaves the unreadable ones out (AudioSourceCheck.cpp).
  bool CheckAudioSources();
  bool ReselectWriter();
  // Another program holds the looked-at writer, or it cannot be claimed at all: the
  // caption and log say so.
  void ReportBusyWriter(const TAbstractDevice* device);
  // The speed the run takes from the writer dialog's pick, the command line or the
  // project, logged with where it came from.
  void TakeWriteSpeed();
  bool EraseDisc();
  // A blank disc made ready for its first write: formatted where its kind and the
  // project need it, and the log says what was done.
  bool PrepareBlankDisc();
  // The write engine's format events: Cancel off, the erase caption, line and progress.
  void BindFormatEvents();
  void ReportNotEnoughSpace(int64_t Available, int64_t Required, bool Multisession);
  // The parts of CheckDiscCapacity: an audio CD longer than the disc, a blank disc
  // (or one whose open session counts as empty), an appendable one, a session added
  // to it, a closed one.
  bool SettleAudioOverburn();
  bool CheckBlankDisc();
  TDiscFit CheckAppendableDisc();
  TDiscFit CheckSessionAppend();
  bool CheckClosedDisc();
  // A disc written in place takes one session: a project that would keep it writable
  // closes it instead, and the log says so.
  void KeepSingleSessionMediumClosed();
  // A refusal of the disc: the caption and log line, the tray opened.
  void RefuseDisc(const QString& Caption);
  // A refusal of the run before writing: logged, captioned and shown by the window.
  void RefuseRun(const QString& Text);
  void LogSettingsSummary();
  // The drive of a letter; tests give their recorder.
  virtual TAbstractDevice* DeviceOfLetter(char Letter);
  // The date in generated volume names; tests fix it.
  virtual QDate Today() const;

  // The media libraries loaded on first need; false (and a log line) when they cannot be.
  static bool MediaReady();
  // A step that went on after the sequence returned (a build on its own thread) failed:
  // the run ends as a failed sequence does.
  void EndFailedSequence();
  // The image of the project (ImagePreparation.cpp). An audio CD's is decoded on a thread
  // of its own (AudioCdImage.cpp): its start, its progress, its end, which goes on to
  // the write, and the checks of what it decoded.
  bool StartAudioCdImage();
  void AudioCdImageProgress(int64_t Position, int64_t Maximum, const QElapsedTimer& Elapsed);
  void AudioCdImageDone(const TAudioCdImageResult& Result);
  bool TakeAudioCdImage(const TAudioCdImageResult& Result);
  bool BuildDataStructures();
  bool ImportPreviousSession();
  // A session left open on the disc, which the layout went behind: closed once the image
  // is known to fit, and checked to leave the next session where the layout put it.
  bool CloseOpenSessionBeforeWrite();
  bool WriteIsoTarget();
  void ImageBuildProgress(int Value, uint8_t Type);
  bool ImageFileError(int Type, bool Fix, const QString& FileName);
  // The DVD-Video folder checked and its information files brought in line with the
  // image (DvdVideoStructureCheck.cpp).
  bool HoldsDvdVideo() const;
  bool CheckDvdVideoStructure();
  // Title set TsIndex (0: the video manager); false when the run must stop.
  bool CheckIfo(int TsIndex);
  QString TempIfoFolder() const;
  void CleanCacheGarbage(const QString& Name);
  // The shared temporary files for this engine alone while the answer lives, so that
  // nobody starts using them during a clean-up; none while another engine uses them.
  std::optional<fenwix::platform::SharedUse::Alone> SharedFilesAlone();
  // The time estimate under the progress bar (TimeDisplay.cpp).
  void TimeEstimPoll(int32_t& Position);
  void TimeEstimDisplay();
  // The speed shown during the write, on average; nothing when none was shown.
  void LogAverageSpeed();
  // Finalising or formatting: Progress of 65535 done, Remaining in days.
  void ShowLongOpProgress(TDateTime Remaining, uint16_t Progress);
  // The write start (WriteStart.cpp).
  bool StartWrite();
  // Its steps: the medium noted for the record (the speeds it offers), the image
  // opened, the session laid out, the drive prepared, the speed chosen, the buffer
  // started.
  std::vector<float> IdentifyMedium();
  // The image as built (the first estimate counted the files only) against the room
  // the disc has for it; a refusal says why and opens the tray.
  bool SessionFits();
  bool OpenImageStream();
  void DescribeSession();
  bool PrepareDrive();
  void ChooseWriteSpeed(const std::vector<float>& speeds);
  bool StartRingBuffer();
  // The buffer's threads (SectorSupply.cpp).
  void QuerySector(uint8_t* Data, int32_t& Count, int32_t SectorIndex, bool& Final);
  void WriteSectors(uint8_t* Data, int32_t& Count, int32_t SectorIndex, bool& Final);
  // One block's steps: room in the drive's buffer, the write with its retries (false when
  // the block ends the write or is let through), and what follows a written block.
  void WaitForDriveBufferRoom(int32_t Count, int32_t SectorIndex);
  bool WriteBlock(TAbstractDevice& Drive, uint8_t* Data, int32_t Count, int32_t SectorIndex, bool& Recovering,
                  bool& Final);
  void RetryAfterFailure(TAbstractDevice& Drive, int32_t Count, int32_t SectorIndex, int Tries, bool& Recovering,
                         bool& Final);
  // Whether a sequential disc's next writable address lies past the block.
  bool BlockRecorded(TAbstractDevice& Drive, int32_t SectorIndex, int32_t Count);
  void WaitWhileUnitNotReady(TAbstractDevice& Drive, int32_t Count, int32_t SectorIndex, int Tries, bool& Final);
  void ReportBlockWritten(TAbstractDevice& Drive, int32_t Count, int32_t SectorIndex, bool Recovering);
  void WriterThreadStarted();
  void WriterThreadStopped(bool Aborted);
  bool ReadDriveBuffer(int32_t& FreeBlocks);
  void FailWrite(const char* Text, int32_t SectorIndex, int32_t Count, bool& Final);
  // After the buffer stopped (WriteCompletion.cpp).
  void ReportEarlyFailure();
  void RecordMediaStats();
  void FinaliseDisc();
  void FinalizeDone(bool Success);
  // Reads what the finalised disc became: logged, kept for the record and the caption.
  void NoteWhatTheDiscBecame();
  // After a failed write's flush: says so when the drive closed the disc.
  void NoteADiscTheStopClosed();
  // The disc is done (and read back when asked): the record, the drive, the outcome.
  void FinishFinalisedWrite();
  void CompleteProcess();
  void RunMediaStructureCheck();
  void ReleaseDrive();
  // A write that ends without finalising: the drive's cache flushed, the drive let go.
  void FlushAndLetGoOfTheDrive();
  void ShowErrorState(bool ShowRetry);
  void CloseDvdPlusRw();
  void CleanMp3TempFolder();
  // The write engine's finalisation and format events go to the completion step.
  void BindWriteEngineEvents();
  // Reading the finalised disc back (DiscVerification.cpp): asked by Gen_VerifyMedia
  // or the command line's VerifyAfterBurn. A difference or read error fails the write.
  bool VerificationRequested() const;
  // Starts the check on its own thread; false when this kind cannot be read back.
  bool StartVerification();
  void StopVerification();
  // The scan or the audio CD image's build, whichever runs: asked to stop, and whether
  // one runs (its end then goes on with the run or ends it).
  void StopBackgroundStep();
  bool BackgroundStepRunning() const;
  void VerificationDone(const TReadBackResult& result, TDateTime started);

  IEngineWindow& FWindow;
  IRunDisplay& FDisplay;
  IBufferPoster& FPoster;
  TCmdLine FCmdLine;
  QString FProductKey;
  std::unique_ptr<TFenwixSettings> FSettings;
  std::unique_ptr<TImageTree> UdfImage;
  std::unique_ptr<TBuffer> FBuffer;
  TFxCDTweak FTweak;
  TParamHolder FPH;
  QString FInputFilelistName;
  QString FTemporaryImageFile;
  QString AppDataFolder;
  char FWriteDevice = 0;  // the selected writer's drive letter; 0 for none
  bool FCancelled = false;
  TRunState FState = TRunState::Idle;
  TRunState FStateBeforeFormat = TRunState::Idle;
  bool FSendingStats = false;
  bool FDetailedView = false;
  bool FCloseQueryDone = false;
  uint8_t FSuccess = 0;
  TWriteStep FStep = WRS_BROWSEFILES;
  int FMultiInstanceStatus = -1;  // -1 not asked, 0 this engine alone, 1 another one too
  std::unique_ptr<fenwix::platform::SharedUse> FAppMutex;
  std::unique_ptr<fenwix::platform::SharedUse> FWriting;  // while a run is under way
  std::unique_ptr<TEtr> TimeEstim;
  double AvgR = 0;  // the sum of the instant speeds shown, RPollCount of them
  int RPollCount = 0;

  // Loading and destination.
  std::unique_ptr<TFenwixProject> FProject;
  // What the audio-CD offer asks of each file named as audio or video: whether it holds
  // audio and for how long (microseconds), from its header; the project's own probe
  // still decides what an audio project takes.
  std::function<bool(const QString& path, int64_t& duration, int& audioStreams)> FAudioDurationProbe;
  // How many files the offer probes at once.
  int FProbeThreads = 1;
  std::unique_ptr<TAspi> FAspi;
  TAbstractDevice* FDevice = nullptr;  // the chosen writer, owned by the drive list
  std::unique_ptr<TEngineWriter> FWriter;
  bool FIsoWriter = false;  // the ISO image file was chosen in the writer dialog
  TDiscDetails FDisc;
  std::unique_ptr<TImageTree> FPreviousSessions;  // what the evaluation imports
  std::unique_ptr<TMediaInsertedDetails> FMediaDetails;
  int64_t FRequiredSize = 0;
  QString FVolumeName;
  bool FVolumeNameIsSet = false;
  float FUserFloatSpeed = 0;
  QString FChosenSpeed;               // the writer dialog's pick; empty when it kept its preselection
  bool FChosenSpeedAnswered = false;  // the pick came from an answer file
  int32_t FTrackStart = 0;
  int FSessionCount = 0;
  bool FMediaHasAlreadyBeenReported = false;
  bool FImageReady = false;
  // What was decided about erasing the looked-at disc; one answer per look.
  TEraseChoice FEraseChoice = TEraseChoice::Unasked;
  bool FWriterBusy = false;  // the looked-at writer is claimed by another program
  bool FVolumeNameFromDialog = false;
  QString FRefusal;  // localised

  // The image and its write.
  std::unique_ptr<TStream> ReadStream;
  TMediaStatEntry FMediaStats;
  std::vector<int32_t> FAudioList;
  QString FIsoTargetFile;    // kind 5: the image file made; kind 6: the one written
  float FOverrideSpeed = 0;  // from the overrides; 0 for none
  int32_t FOverrideLayerBreak = 0;
  float FEffectiveWriteSpeed = 0;
  QString FEffectiveWriteSpeedStr;
  bool FWriteFailed = false;
  bool FVerificationFailed = false;  // the write succeeded; the disc did not read back as written
  QString FDiscEndNote;              // localised; what the disc became, for the completion caption
  bool FWriteStarted = false;
  TDateTime FStarttime = 0;
  // Written by the writer thread while the buffer runs, read after it stopped.
  std::atomic<int32_t> FFailedSector{-1};
  // The failure came from the drive or its link, not from the medium.
  std::atomic<bool> FFailedBesideTheMedium{false};
  // The drive refused the failed block's address: the disc has no room for the session.
  std::atomic<bool> FFailedOutOfRoom{false};
  int64_t FFirstWriteTime = 0;
  bool FLeadInTimeDetermined = false;
  bool FSupport_Int_Buffer = false;
  int32_t FInt_Buffer_Capacity = 0;
  int32_t FFreeBlockRemaining = 0;
  // Last, so that they go first: the scan's and the check's threads read the tree and
  // the project or the drive.
  std::unique_ptr<TScanProgress> FScanProgress;
  std::unique_ptr<TBackgroundWork<TScanResult>> FScan;
  std::unique_ptr<TBackgroundWork<TAudioCdImageResult>> FAudioImage;
  std::unique_ptr<TBackgroundWork<TReadBackResult>> FCheck;
};
