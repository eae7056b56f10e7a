#include "platform/vrec/VirtualRecorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/base/QelError.h"
#include "platform/clock/Clock.h"

namespace fenwix::platform::vrec {

namespace {

enum Flags : unsigned {
  kNeedsDisc = 1,        // 02/3A/xx without a disc
  kBlockedByLongOp = 2,  // 02/04/xx while an immediate operation runs
  kNoUnitAttention = 4,  // answered even while a unit attention is pending
};

struct CommandEntry {
  uint8_t opcode;
  CommandHandler handler;
  uint8_t allocAt, allocWidth;  // allocation length field, 0 width: none
  uint8_t paramAt, paramWidth;  // parameter list length field (data out)
  unsigned flags;
};

constexpr unsigned kDiscCommand = kNeedsDisc | kBlockedByLongOp;

const CommandEntry kCommands[] = {
    {0x00, TestUnitReady, 0, 0, 0, 0, kDiscCommand},
    {0x03, RequestSense, 4, 1, 0, 0, kNoUnitAttention},
    {0x04, FormatUnit, 0, 0, 0, 0, kDiscCommand},
    {0x08, Read, 0, 0, 0, 0, kDiscCommand},
    {0x12, Inquiry, 3, 2, 0, 0, kNoUnitAttention},
    {0x15, ModeSelect, 0, 0, 4, 1, 0},
    {0x1A, ModeSense, 4, 1, 0, 0, 0},
    {0x1B, StartStopUnit, 0, 0, 0, 0, kBlockedByLongOp},
    {0x1E, PreventAllow, 0, 0, 0, 0, 0},
    {0x23, ReadFormatCapacities, 7, 2, 0, 0, kNeedsDisc},
    {0x25, ReadCapacity, 0, 0, 0, 0, kDiscCommand},
    {0x28, Read, 0, 0, 0, 0, kDiscCommand},
    {0x2A, Write, 0, 0, 0, 0, kDiscCommand},
    {0x35, SynchronizeCache, 0, 0, 0, 0, kDiscCommand},
    {0x43, ReadToc, 7, 2, 0, 0, kDiscCommand},
    {0x46, GetConfiguration, 7, 2, 0, 0, kNoUnitAttention},
    {0x4A, GetEventStatus, 7, 2, 0, 0, kNoUnitAttention},
    {0x51, ReadDiscInformation, 7, 2, 0, 0, kDiscCommand},
    {0x52, ReadTrackInformation, 7, 2, 0, 0, kDiscCommand},
    {0x53, ReserveTrack, 0, 0, 0, 0, kDiscCommand},
    {0x55, ModeSelect, 0, 0, 7, 2, 0},
    {0x5A, ModeSense, 7, 2, 0, 0, 0},
    {0x5B, CloseTrackSession, 0, 0, 0, 0, kNeedsDisc},
    {0x5C, ReadBufferCapacity, 7, 2, 0, 0, 0},
    {0x5D, SendCueSheet, 0, 0, 6, 3, kDiscCommand},
    {0xA1, Blank, 0, 0, 0, 0, kDiscCommand},
    {0xA4, ReportKey, 8, 2, 0, 0, 0},
    {0xA8, Read, 0, 0, 0, 0, kDiscCommand},
    {0xAC, GetPerformance, 0, 0, 0, 0, kNeedsDisc},
    {0xAD, ReadDiscStructure, 8, 2, 0, 0, kNeedsDisc},
    {0xB6, SetStreaming, 0, 0, 9, 2, 0},
    {0xB9, ReadCd, 0, 0, 0, 0, kDiscCommand},
    {0xBB, SetCdSpeed, 0, 0, 0, 0, 0},
    {0xBE, ReadCd, 0, 0, 0, 0, kDiscCommand},
    {0xBF, SendDiscStructure, 0, 0, 8, 2, kDiscCommand},
};

const CommandEntry* FindCommand(uint8_t opcode) {
  for (const CommandEntry& entry : kCommands)
    if (entry.opcode == opcode) return &entry;
  return nullptr;
}

// CDB length by the group code of the opcode (SPC).
size_t CdbLengthOf(uint8_t opcode) {
  switch (opcode >> 5) {
    case 0: return 6;
    case 1:
    case 2: return 10;
    case 4: return 16;
    case 5: return 12;
    default: return 0;
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

constexpr Sense kIncompatibleMedium{0x02, 0x30, 0x00};

// Between saves that change what the disc means, state.json is rewritten at most this
// often; the WRITEs in between go to the progress record.
constexpr int64_t kStateSaveIntervalMs = 200;

// During a run of WRITEs the state and fault files are looked at this often (real
// time), so an edit made outside the recorder and the tool still takes effect; changes
// the recorder or the tool count are seen at the next command.
constexpr std::chrono::milliseconds kFileCheckInterval{50};

// The command log keeps the newest commands only: a write of gigabytes sends WRITEs by
// the hundred thousand.
constexpr size_t kLogRecords = 4096;

// A WRITE that only moved written counts and addresses on: no track or session boundary,
// no pseudo-overwrite.
bool OnlyProgress(std::span<const uint8_t> cdb, const DiscSummary& before, const MediumState& after) {
  return cdb[0] == 0x2A && before.discStatus == after.discStatus && before.tracks == after.tracks.size() &&
         before.powUpdates == after.powUpdates;
}

Sense NotReadySense(const MediumState& state) {
  if (state.trayOpen) return sense::kNoMediumTrayOpen;
  return sense::kNoMediumTrayClosed;
}

// What the command log keeps of a command; a WRITE's data only by its size.
CommandRecord RecordOf(std::span<const uint8_t> cdb, DataDirection direction, std::span<const uint8_t> buffer,
                       int64_t now) {
  CommandRecord record;
  record.cdb.assign(cdb.begin(), cdb.end());
  record.timeMs = now;
  if (direction == DataDirection::Out) {
    record.dataOutSize = buffer.size();
    if (cdb.empty() || cdb[0] != 0x2A) record.dataOut.assign(buffer.begin(), buffer.end());
  }
  return record;
}

// What the command is answered with instead of running: a pending unit attention or
// deferred error (taken off the state, changed set), no readable disc, a long operation
// under way, or data out of another length than its CDB gives.
std::optional<Sense> Refusal(MediumState& state, const DriveModel& model, const CommandEntry& command,
                             std::span<const uint8_t> cdb, DataDirection direction, size_t dataOut, int64_t now,
                             bool& changed) {
  if (state.unitAttention && state.HasDisc() && !(command.flags & kNoUnitAttention)) {
    state.unitAttention = false;
    changed = true;
    return sense::kMediumChanged;
  }
  if (!state.failedOperation.empty() && !(command.flags & kNoUnitAttention)) {
    const Sense deferred = FailedOperationSense(state.failedOperation);
    state.failedOperation.clear();
    changed = true;
    return deferred;
  }
  if ((command.flags & kNeedsDisc) && !state.HasDisc()) return NotReadySense(state);
  if ((command.flags & kNeedsDisc) && !model.CanRead(state.profile)) return kIncompatibleMedium;
  if ((command.flags & kBlockedByLongOp) && state.longOp) return LongOperationSense(*state.longOp, now);
  if (command.paramWidth) {
    const size_t expected = GetBe(cdb, command.paramAt, command.paramWidth);
    if (dataOut != expected || (expected > 0 && direction != DataDirection::Out)) return sense::kParameterLength;
  }
  return std::nullopt;
}

}  // namespace

VirtualRecorder::VirtualRecorder(const std::string& folder)
    : files_{folder},
      model_(LoadDriveModel(files_.Model())),
      driveLock_(files_.Lock()),
      progress_(files_.Progress()),
      image_(files_.Image()),
      audio_(files_.AudioImage(), SectorImage::kAudioSectorSize) {
  ::stat(files_.folder.c_str(), &folderStat_);
}

VirtualRecorder::~VirtualRecorder() = default;

bool VirtualRecorder::FolderVanished() const {
  struct stat now {};
  return ::stat(files_.folder.c_str(), &now) != 0 || now.st_dev != folderStat_.st_dev ||
         now.st_ino != folderStat_.st_ino;
}

bool VirtualRecorder::FilesMayHaveChanged(uint8_t opcode) {
  const auto now = std::chrono::steady_clock::now();
  const uint64_t changes = driveLock_.Changes();
  if (opcode == 0x2A && stateLoaded_ && changes == seenChanges_ && now < nextFileCheck_) return false;
  seenChanges_ = changes;
  nextFileCheck_ = now + kFileCheckInterval;
  return true;
}

void VirtualRecorder::LoadFaultsIfChanged() {
  struct stat st {};
  if (::stat(files_.Faults().c_str(), &st) != 0) {
    faults_.clear();
  } else if (!SameFile(st, faultStat_)) {
    faults_ = LoadFaultRules(files_.Faults());
    faultStat_ = st;
    faultMatches_.assign(faults_.size(), 0);
    faultFirstMs_.assign(faults_.size(), -1);
  }
}

void VirtualRecorder::LoadStateIfChanged() {
  struct stat now {};
  if (::stat(files_.State().c_str(), &now) != 0) {
    if (!stateLoaded_) state_ = MediumState{};
    stateLoaded_ = true;
    return;
  }
  if (stateLoaded_ && SameFile(now, stateStat_)) return;
  state_ = LoadMediumState(files_.State());
  stateStat_ = now;
  stateLoaded_ = true;
}

void VirtualRecorder::SaveState(int64_t now) {
  state_.saveToken = NewSaveToken();
  driveLock_.CountChange();
  seenChanges_ = driveLock_.Changes();
  SaveMediumState(state_, files_.State());
  ::stat(files_.State().c_str(), &stateStat_);
  lastSaveMs_ = now;
  progressPending_ = false;
}

void VirtualRecorder::SaveChange(std::span<const uint8_t> cdb, const DiscSummary& before, int64_t now) {
  if (OnlyProgress(cdb, before, state_) && now - lastSaveMs_ < kStateSaveIntervalMs && progress_.Save(state_)) {
    progressPending_ = true;
    return;
  }
  SaveState(now);
}

void VirtualRecorder::FinishLongOperation(MediumState& state, int64_t now) {
  if (state.bgFormat == 2 && now >= state.bgFormatEndMs) state.bgFormat = 3;
  if (!state.longOp || state.longOp->durationMs < 0 || now < state.longOp->startMs + state.longOp->durationMs) return;
  LongOperation op = *state.longOp;
  state.longOp.reset();
  if (op.kind == "format" && state.bgFormat == 2) state.bgFormat = 3;
  if (op.ending == "nomedium") {
    state.medium.clear();
    state.tracks.clear();
  } else if (op.ending == "fail") {
    // The drive gave up: the disc is as the command found it, bar the tray lock and
    // the settings changed meanwhile.
    if (op.before) {
      MediumState restored = *op.before;
      restored.locked = state.locked;
      restored.page05 = state.page05;
      restored.readSpeedKBs = state.readSpeedKBs;
      restored.writeSpeedKBs = state.writeSpeedKBs;
      state = std::move(restored);
    }
    state.failedOperation = op.kind;
  }
}

bool VirtualRecorder::ApplyFaults(std::span<const uint8_t> cdb, int64_t now, ExecuteResult& result, bool& removeMedium,
                                  std::vector<const FaultRule*>& replyRules) {
  handle_.slowBufferKBs = 0;
  handle_.longOpShapes.clear();
  for (size_t i = 0; i < faults_.size(); ++i) {
    const FaultRule& rule = faults_[i];
    if (rule.action == FaultAction::SlowBuffer) {
      handle_.slowBufferKBs = rule.rateKBs;
      continue;
    }
    if (rule.action == FaultAction::LongOperation) {
      LongOperation shape;
      shape.durationMs = rule.durationMs;
      shape.asc = 0x04;
      shape.ascq = rule.sense.asc == 0x04 ? rule.sense.ascq : 0;
      shape.sksv = rule.sense.sksv;
      shape.ending = rule.ending;
      handle_.longOpShapes[rule.operation] = shape;
      continue;
    }
    if (rule.opcode >= 0 && cdb[0] != rule.opcode) continue;
    if (rule.cdbByte >= 0 && (size_t(rule.cdbByte) >= cdb.size() || cdb[size_t(rule.cdbByte)] != rule.cdbValue))
      continue;
    if (rule.lba >= 0) {
      auto range = BlockRangeOf(cdb);
      if (!range || rule.lba < range->first || rule.lba > range->second) continue;
    }
    int occurrence = ++faultMatches_[i];
    if (faultFirstMs_[i] < 0) faultFirstMs_[i] = now;
    bool active = rule.forMs >= 0 ? now < faultFirstMs_[i] + rule.forMs
                                  : occurrence >= rule.from && (rule.to == 0 || occurrence <= rule.to);
    if (!active) continue;
    switch (rule.action) {
      case FaultAction::Sense:
        result.status = 2;
        result.sense = rule.sense.Bytes();
        handle_.pendingSense = rule.sense;
        return true;
      case FaultAction::Transport: result.transportError = rule.error; return true;
      case FaultAction::Timeout: result.timedOut = true; return true;
      case FaultAction::RemoveMedium: removeMedium = true; break;
      case FaultAction::Reply:
      case FaultAction::OtherData: replyRules.push_back(&rule); break;
      case FaultAction::SlowBuffer:
      case FaultAction::LongOperation: break;
    }
  }
  return false;
}

ExecuteResult VirtualRecorder::Logged(CommandRecord& record, ExecuteResult r) {
  record.status = r.status;
  if (r.status == 2 && r.sense.size() >= 14) record.sense = Sense{uint8_t(r.sense[2] & 0x0F), r.sense[12], r.sense[13]};
  std::lock_guard logGuard(logLock_);
  if (log_.size() == kLogRecords) log_.pop_front();
  log_.push_back(std::move(record));
  return r;
}

ExecuteResult VirtualRecorder::Refused(CommandRecord& record, const Sense& s) {
  handle_.pendingSense = s;
  ExecuteResult r;
  r.status = 2;
  r.sense = s.Bytes();
  return Logged(record, r);
}

void VirtualRecorder::SaveAfter(const CommandContext& ctx, bool changed, const DiscSummary& before) {
  if (changed) {
    SaveState(ctx.nowMs);
  } else if (ctx.changed) {
    SaveChange(ctx.cdb, before, ctx.nowMs);
  } else if (progressPending_ && ctx.cdb[0] == 0x35) {
    SaveState(ctx.nowMs);  // a flush puts the disc's whole state back into state.json
  }
  if (ctx.cdb[0] == 0x1E && !ctx.failure) {
    if (!state_.locked)
      trayHold_.reset();
    else if (!trayHold_)
      trayHold_.emplace(FileLock::Shared(files_.TrayLock()));
  }
}

ExecuteResult VirtualRecorder::Execute(std::span<const uint8_t> cdb, DataDirection direction, std::span<uint8_t> buffer,
                                       uint32_t timeoutMs) {
  std::lock_guard guard(lock_);
  int64_t now = Clock().NowMs();
  CommandRecord record = RecordOf(cdb, direction, buffer, now);
  ExecuteResult result;

  if (cdb.empty()) return Refused(record, sense::kInvalidOpcode);
  const CommandEntry* command = FindCommand(cdb[0]);
  if (!command) return Refused(record, sense::kInvalidOpcode);
  if (cdb.size() != CdbLengthOf(cdb[0])) return Refused(record, sense::kInvalidField);

  std::unique_lock driveGuard(driveLock_);
  const bool look = FilesMayHaveChanged(cdb[0]);
  if (look && !vanished_) vanished_ = FolderVanished();
  if (vanished_) {
    driveGuard.unlock();
    if (cdb[0] != 0x03) return Refused(record, sense::kNoMedium);
    const std::vector<uint8_t> bytes = sense::kNoMedium.Bytes();
    const size_t n = std::min({bytes.size(), buffer.size(), size_t(GetBe(cdb, 4, 1))});
    std::copy_n(bytes.begin(), n, buffer.begin());
    result.transferred = uint32_t(n);
    return Logged(record, result);
  }
  if (look) LoadFaultsIfChanged();
  bool removeMedium = false;
  std::vector<const FaultRule*> replyRules;
  if (ApplyFaults(cdb, now, result, removeMedium, replyRules)) {
    driveGuard.unlock();
    if (result.timedOut) Clock().SleepMs(timeoutMs);
    return Logged(record, result);
  }

  if (look) LoadStateIfChanged();
  progress_.Apply(state_);
  const DiscSummary before{state_.longOp.has_value(), state_.bgFormat,      state_.medium,    state_.failedOperation,
                           state_.discStatus,         state_.tracks.size(), state_.powUpdates};
  // The whole disc as the command found it, for a long operation that fails to put
  // back; a WRITE starts none, and copying the state would be most of its cost.
  std::optional<MediumState> whole;
  if (cdb[0] != 0x2A) whole = state_;
  bool changed = false;
  if (removeMedium && !state_.medium.empty()) {
    state_.medium.clear();
    state_.tracks.clear();
    state_.longOp.reset();
    changed = true;
  }
  FinishLongOperation(state_, now);
  // A WRITE never asks about the tray; other commands see a lock whose program has gone
  // as free.
  if (cdb[0] != 0x2A && state_.locked && !trayHold_ && TrayLockersGone(files_)) {
    state_.locked = false;
    changed = true;
  }
  changed = changed || state_.longOp.has_value() != before.longOp || state_.bgFormat != before.bgFormat ||
            state_.medium != before.medium || state_.failedOperation != before.failedOperation;

  std::span<const uint8_t> dataOut;
  if (direction == DataDirection::Out) dataOut = std::span<const uint8_t>(buffer.data(), buffer.size());
  if (const std::optional<Sense> refused =
          Refusal(state_, model_, *command, cdb, direction, dataOut.size(), now, changed)) {
    if (changed) SaveState(now);
    return Refused(record, *refused);
  }

  const MediumState* found = whole ? &*whole : nullptr;
  CommandContext ctx{model_, state_, image_, audio_, handle_, cdb, dataOut, now, {}, std::nullopt, false, found};
  command->handler(ctx);
  SaveAfter(ctx, changed, before);
  if (ctx.failure) return Refused(record, *ctx.failure);
  for (const FaultRule* rule : replyRules) ShapeReply(*rule, cdb, ctx.reply);

  size_t room = direction == DataDirection::In ? buffer.size() : 0;
  if (command->allocWidth) room = std::min<size_t>(room, GetBe(cdb, command->allocAt, command->allocWidth));
  size_t n = std::min(room, ctx.reply.size());
  std::copy_n(ctx.reply.begin(), n, buffer.begin());
  // Data out is taken whole by a command that ran.
  result.transferred = uint32_t(direction == DataDirection::Out ? buffer.size() : n);
  if (cdb[0] != 0x03) handle_.pendingSense.reset();
  return Logged(record, result);
}

std::vector<CommandRecord> VirtualRecorder::CommandLog() const {
  std::lock_guard guard(logLock_);
  return {log_.begin(), log_.end()};
}

void VirtualRecorder::ClearCommandLog() {
  std::lock_guard guard(logLock_);
  log_.clear();
}

namespace {

// The drive's state as its files give it, under the drive lock: the saved state, the
// WRITEs since, and a tray lock whose program has gone seen as free.
MediumState LoadDriveState(const DriveFiles& files) {
  MediumState state = LoadMediumState(files.State());
  ApplyWriteProgress(state, files.Progress());
  if (state.locked && TrayLockersGone(files)) state.locked = false;
  return state;
}

}  // namespace

MediumState ReadDriveState(const std::string& folder) {
  DriveFiles files{folder};
  DriveLock driveLock(files.Lock());
  std::lock_guard lock(driveLock);
  return LoadDriveState(files);
}

void UpdateDriveState(const std::string& folder, const std::function<void(MediumState&, SectorImage&)>& change) {
  DriveFiles files{folder};
  DriveLock driveLock(files.Lock());
  std::lock_guard lock(driveLock);
  MediumState state = LoadDriveState(files);
  SectorImage image(files.Image());
  change(state, image);
  state.saveToken = NewSaveToken();
  driveLock.CountChange();
  SaveMediumState(state, files.State());
}

}  // namespace fenwix::platform::vrec
