#pragma once
// Faults set on a virtual drive (faults.json in its folder): each rule matches commands
// and, on the occurrences or within the time it names, answers in place of the drive.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/vrec/Wire.h"

namespace fenwix::platform::vrec {

enum class FaultAction {
  Sense,          // check condition with the rule's sense
  Transport,      // the call fails with errno `error`, no status, sense untouched
  Timeout,        // the command never completes
  RemoveMedium,   // the disc is gone before the command runs
  SlowBuffer,     // the buffer drains at `rateKBs`
  LongOperation,  // immediate operations of kind `operation` take `durationMs` (< 0: never end)
  Reply,          // the reply is cut or zero-padded to `replyBytes`, then `patches` applied
  OtherData,      // a read delivers other bytes (each inverted) for the blocks of `lba`, or all
};

struct FaultRule {
  int opcode = -1;   // -1: any command
  int cdbByte = -1;  // with cdbValue: this CDB byte must hold this value
  int cdbValue = 0;
  int64_t lba = -1;    // READ/WRITE whose blocks include this LBA
  int from = 1;        // first matching occurrence it applies to (1-based)
  int to = 1;          // last one; 0: every one from `from` on
  int64_t forMs = -1;  // >= 0: applies for this long after the first match instead
  FaultAction action = FaultAction::Sense;
  Sense sense;
  int error = 5;  // EIO
  int rateKBs = 0;
  std::string operation;  // "format", "blank", "close", "sync", "bgformat"
  int64_t durationMs = 0;
  std::string ending = "ok";                 // "ok", "nomedium", "fail"
  int replyBytes = -1;                       // -1: the reply's own length
  std::vector<std::pair<int, int>> patches;  // reply byte offset, value

  std::string Describe() const;
};

std::vector<FaultRule> LoadFaultRules(const std::string& file);  // missing file: none
void SaveFaultRules(const std::vector<FaultRule>& rules, const std::string& file);

// Parses "KK/AA/QQ" (hex). Throws EQelBadInput.
Sense ParseSense(const std::string& text);
FaultAction ParseFaultAction(const std::string& text);

// The first and last LBA a READ/WRITE CDB covers.
std::optional<std::pair<int64_t, int64_t>> BlockRangeOf(std::span<const uint8_t> cdb);

// Changes the reply of cdb as a Reply or OtherData rule says.
void ShapeReply(const FaultRule& rule, std::span<const uint8_t> cdb, std::vector<uint8_t>& reply);

}  // namespace fenwix::platform::vrec
