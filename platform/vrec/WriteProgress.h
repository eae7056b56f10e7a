#pragma once
// What WRITEs add between two saves of state.json: each track's written count, the last
// LBA of an overwrite disc and the next disc-at-once address, in a small fixed record
// (state.progress) rewritten in place. A record belongs to the state.json whose save
// token it carries, so a later save or a new disc leaves an old record void.

#include <cstdint>
#include <string>

#include "platform/vrec/MediumState.h"

namespace fenwix::platform::vrec {

// A fresh token for a save of state.json (never 0).
uint64_t NewSaveToken();
// False when the state cannot be carried by a record (no token, too many tracks); the
// caller then saves state.json. Throws EQelIoError when the file cannot be written.
bool SaveWriteProgress(const MediumState& state, const std::string& file);
// Applies the record when it belongs to this state; a missing, short or foreign record
// changes nothing.
void ApplyWriteProgress(MediumState& state, const std::string& file);

}  // namespace fenwix::platform::vrec
