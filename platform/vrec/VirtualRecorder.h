#pragma once
// The emulated MMC recorder of one virtual drive folder. Each instance is one opener
// (its own pending sense and buffer gauge); the disc state is shared through the
// folder, locked while a command runs, so several processes see one disc. A WRITE
// costs one system call, the write of its sectors into the image: the lock and the
// progress record are mapped memory, and the state and fault files are looked at only
// when another opener counted a change or, during a run of WRITEs, every 50 ms.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/vrec/CommandContext.h"
#include "platform/vrec/DriveLock.h"
#include "platform/vrec/FaultRules.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/WriteProgress.h"

namespace fenwix::platform::vrec {

struct CommandRecord {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> dataOut;  // WRITE payloads are not kept, only their size
  size_t dataOutSize = 0;
  int64_t timeMs = 0;  // the process clock when the command arrived
  uint8_t status = 0;
  Sense sense;  // when status is 2
};

struct ExecuteResult {
  uint8_t status = 0;  // 0 good, 2 check condition
  std::vector<uint8_t> sense;
  uint32_t transferred = 0;  // data-in bytes given back, data-out bytes taken
  int transportError = 0;    // errno of a failed call
  bool timedOut = false;
};

enum class DataDirection { None, In, Out };

// What a command's saving compares of the disc as the command found it.
struct DiscSummary {
  bool longOp = false;
  int bgFormat = 0;
  std::string medium, failedOperation;
  int discStatus = 0;
  size_t tracks = 0;
  int64_t powUpdates = 0;
};

class VirtualRecorder {
 public:
  // Throws EQelIoError / EQelBadInput when the folder holds no usable drive model.
  explicit VirtualRecorder(const std::string& folder);
  ~VirtualRecorder();

  ExecuteResult Execute(std::span<const uint8_t> cdb, DataDirection direction, std::span<uint8_t> buffer,
                        uint32_t timeoutMs);

  // The newest commands (a long write keeps its last few thousand, not every WRITE).
  std::vector<CommandRecord> CommandLog() const;
  void ClearCommandLog();
  const DriveModel& Model() const { return model_; }
  const std::string& Folder() const { return files_.folder; }

 private:
  // The faults that apply to this command: true when one answers in the drive's place.
  bool ApplyFaults(std::span<const uint8_t> cdb, int64_t now, ExecuteResult& result, bool& removeMedium,
                   std::vector<const FaultRule*>& replyRules);
  // Under the drive lock: whether the state and fault files need a look for this command.
  bool FilesMayHaveChanged(uint8_t opcode);
  void LoadFaultsIfChanged();
  void LoadStateIfChanged();
  // Rewrites state.json (atomically, under a new save token), counting the change.
  void SaveState(int64_t now);
  // Saves what a command changed: a WRITE that only moved on, soon after the last save,
  // goes to the progress record; anything else to state.json.
  void SaveChange(std::span<const uint8_t> cdb, const DiscSummary& before, int64_t now);
  // After the command's handler: its changes saved, the tray's hold taken or let go.
  void SaveAfter(const CommandContext& ctx, bool changed, const DiscSummary& before);
  // The answer given, with the record of the command logged; a refusal with its sense,
  // which REQUEST SENSE gives next.
  ExecuteResult Logged(CommandRecord& record, ExecuteResult r);
  ExecuteResult Refused(CommandRecord& record, const Sense& s);
  void FinishLongOperation(MediumState& state, int64_t now);
  // Whether the folder was removed or replaced since this opener opened it.
  bool FolderVanished() const;

  DriveFiles files_;
  struct stat folderStat_ {};
  // The folder went: its disc went with it, and the files still open are nobody's.
  bool vanished_ = false;
  DriveModel model_;
  std::mutex lock_;  // one command at a time per handle
  DriveLock driveLock_;
  WriteProgressRecord progress_;
  uint64_t seenChanges_ = 0;
  std::chrono::steady_clock::time_point nextFileCheck_{};
  MediumState state_;
  struct stat stateStat_ {};
  bool stateLoaded_ = false;
  int64_t lastSaveMs_ = 0;
  bool progressPending_ = false;  // WRITEs recorded in the progress record only
  SectorImage image_;
  SectorImage audio_;
  HandleState handle_;
  std::optional<FileLock> trayHold_;  // while this opener's PREVENT is in force
  std::vector<FaultRule> faults_;
  struct stat faultStat_ {};
  std::vector<int> faultMatches_;
  std::vector<int64_t> faultFirstMs_;
  mutable std::mutex logLock_;
  std::deque<CommandRecord> log_;
};

// The disc state as the folder holds it now (for the tool and tests).
MediumState ReadDriveState(const std::string& folder);
// Changes the disc state under the drive's lock.
void UpdateDriveState(const std::string& folder, const std::function<void(MediumState&, SectorImage&)>& change);

}  // namespace fenwix::platform::vrec
