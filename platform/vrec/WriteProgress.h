#pragma once
// What WRITEs add between two saves of state.json: each track's written count, the last
// LBA of an overwrite disc and the next disc-at-once address, in a small fixed record
// (state.progress) kept up to date in place. A record belongs to the state.json whose
// save token it carries, so a later save or a new disc leaves an old record void.

#include <cstdint>
#include <string>

#include "platform/vrec/MediumState.h"

namespace fenwix::platform::vrec {

// A fresh token for a save of state.json (never 0).
uint64_t NewSaveToken();
// Applies the record when it belongs to this state; a missing, short or foreign record
// changes nothing.
void ApplyWriteProgress(MediumState& state, const std::string& file);

// The record mapped shared into the writer's memory: each update reaches the page cache
// as it is stored, without a system call, so a writer killed at any moment leaves every
// WRITE it acknowledged, and other openers read it as they read the file.
class WriteProgressRecord {
 public:
  // Throws EQelIoError when the file cannot be opened or mapped.
  explicit WriteProgressRecord(const std::string& file);
  WriteProgressRecord(const WriteProgressRecord&) = delete;
  WriteProgressRecord& operator=(const WriteProgressRecord&) = delete;
  ~WriteProgressRecord();

  // False when the state cannot be carried by a record (no token, too many tracks).
  bool Save(const MediumState& state);
  void Apply(MediumState& state) const;

 private:
  uint8_t* record_ = nullptr;
};

}  // namespace fenwix::platform::vrec
