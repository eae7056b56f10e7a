#pragma once
// The state of a virtual drive's tray and disc (state.json beside the sector image):
// what a real disc records in its lead-in, PMA or RMA, plus the drive settings that
// MODE SELECT and SET SPEED leave behind.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vrec/Media.h"

namespace fenwix::platform::vrec {

struct TrackState {
  int session = 1;
  int64_t start = 0;
  int64_t reservedSize = 0;  // 0: the invisible (growing) track
  int64_t written = 0;       // sectors recorded from start
  bool closed = false;
  bool reserved = false;
  bool audio = false;
  bool scrambled = false;  // disc-at-once data track whose raw sectors arrive scrambled
};

struct MediumState;

// An immediate operation the drive is still carrying out.
struct LongOperation {
  std::string kind;  // "format", "blank", "close", "sync"
  int64_t startMs = 0;
  int64_t durationMs = 0;  // < 0: never ends
  uint8_t asc = 0x04, ascq = 0x07;
  bool sksv = true;
  std::string ending = "ok";  // "ok", "nomedium", "fail"
  // The disc as it was before the command: a failing end puts it back.
  std::shared_ptr<const MediumState> before;
};

// The reallocation map entries and map updates a BD-R formatted with spare areas starts
// with (chosen: no published drive reply gives them).
constexpr int64_t kPowMapEntries = 4096;
constexpr int64_t kPowUpdates = 4096;

struct MediumState {
  bool trayOpen = false;
  std::string medium;  // kind name; empty: no disc
  int profile = 0;
  int64_t capacity = 0;
  bool formatted = false;  // overwrite media
  int bgFormat = 0;        // DVD+RW background format: 0 none, 1 incomplete, 2 running, 3 done
  int discStatus = 0;      // 0 blank, 1 appendable, 2 complete
  int sessionsClosed = 0;
  std::vector<TrackState> tracks;
  int64_t highestWritten = -1;  // overwrite media: last LBA written
  bool locked = false;
  bool unitAttention = false;   // 06/28/00 once after an insertion
  std::vector<uint8_t> page05;  // write parameters page as last selected
  int readSpeedKBs = 0xFFFF;
  int writeSpeedKBs = 0xFFFF;
  uint8_t rotation = 0;
  int64_t layerBreak = -1;    // DVD-R DL / DVD+R DL layer boundary sent
  std::string timeStamp;      // DVD-R time stamp sent (hex)
  bool cueSheetSent = false;  // disc-at-once armed: writes from the cue sheet's start
  std::vector<uint8_t> cueSheet;
  int64_t daoNext = 0;             // next LBA of a disc-at-once write (from -150, or 0 after a drive pregap)
  int64_t bgFormatEndMs = 0;       // when a running DVD+RW background format completes
  std::string atip;                // CD: ATIP lead-in start MM:SS:FF of this disc
  bool unrestrictedUse = false;    // URU of disc information and ATIP
  int64_t spareClusters = 0;       // BD-R formatted with spare areas (pseudo-overwrite)
  int64_t powReplaced = 0;         // clusters a pseudo-overwrite replaced so far
  int64_t powUpdates = 0;          // WRITEs that replaced clusters so far
  std::vector<int64_t> powMapped;  // clusters the reallocation map points elsewhere, ascending
  std::optional<LongOperation> longOp;
  // The kind of an immediate operation that ended failed: the next command reports it
  // (a deferred error), as a real drive does.
  std::string failedOperation;
  // Names this save of the state; a progress record of later WRITEs carries it.
  uint64_t saveToken = 0;

  bool HasDisc() const { return !trayOpen && !medium.empty(); }
  const MediumKind* Kind() const { return FindMediumKind(medium); }
  bool Sequential() const;
  bool IsCd() const { return IsCdProfile(profile); }
  // A BD-R formatted with spare areas takes WRITEs over its recorded blocks.
  bool PseudoOverwrite() const { return profile == 0x41 && spareClusters > 0; }
  // Pseudo-overwrite resources left: replacement clusters, map entries and updates.
  int64_t PowReplacementsLeft() const { return std::max<int64_t>(0, spareClusters - powReplaced); }
  // A cluster replaced again moves its one map entry to the new replacement.
  int64_t PowMapEntriesLeft() const { return std::max<int64_t>(0, kPowMapEntries - int64_t(powMapped.size())); }
  int64_t PowUpdatesLeft() const { return std::max<int64_t>(0, kPowUpdates - powUpdates); }
  // Whether every sector of [lba, lba + blocks) is recorded (sequential media).
  bool IsRecorded(int64_t lba, int64_t blocks) const;
  // The number of sessions as READ DISC INFORMATION counts them (the open one included).
  int SessionCount() const;
  int LastSessionState() const;  // 0 empty, 1 incomplete, 3 complete
  int FirstTrackInLastSession() const;
  // The track that takes writes at its next writable address, if any.
  TrackState* OpenTrack();
  const TrackState* OpenTrack() const;
  // The open track without a reservation, that grows to the end of the disc.
  const TrackState* InvisibleTrack() const;
  // The disc status READ DISC INFORMATION gives: DVD-RAM says "others" (3) as real
  // drives do.
  int ReportedDiscStatus() const { return profile == 0x12 ? 3 : discStatus; }
  int64_t NextWritable(const TrackState& track) const;
  // The blocks a write can still take: the invisible track's free blocks as READ TRACK
  // INFORMATION gives them (0 on a closed disc); a formatted overwrite disc's whole
  // capacity, as a blank DVD+RW's (0 on one that must be formatted first).
  int64_t FreeBlocks() const;
  int64_t RecordedEnd() const;  // one past the last recorded sector
  // Sectors of the data zone: a DVD-R/-RW's runs 608 past its writable blocks, to where
  // the legacy lead-out starts; a DVD-RAM's holds its spare areas too.
  int64_t DataZone() const;

  // Puts a blank medium in and closes the tray; throws EQelBadInput for an unknown kind
  // or an ATIP lead-in or lead-out start (MM:SS:FF, empty: the kind's own) that is no
  // address; a lead-out sets a CD's length.
  void InsertBlank(const std::string& kind, const std::string& atip = {}, bool unrestrictedUse = false,
                   const std::string& leadOut = {});
  // The write speeds of the disc in kB/s, fastest first, as far as the drive's fastest
  // for the class allows.
  std::vector<int> WriteSpeeds(const std::vector<int>& driveSpeeds) const;
  // DVD-R, DVD-RW and DVD-R DL in sequential recording.
  bool IsDvdMinusSequential() const { return profile == 0x11 || profile == 0x14 || profile == 0x15; }
  bool IsDvdPlusSequential() const { return profile == 0x1B || profile == 0x2B; }
  // Blank DVD+RW before its first format.
  bool UnformattedPlusRw() const { return profile == 0x1A && !formatted; }
  // Re-opens the disc after CLOSE SESSION: a new empty invisible track in a new session.
  void OpenNextSession();
  // Takes the disc back to blank (BLANK, or a full format of a rewritable).
  void MakeBlank();
};

MediumState LoadMediumState(const std::string& file);  // missing file: an empty tray
void SaveMediumState(const MediumState& state, const std::string& file);

}  // namespace fenwix::platform::vrec
