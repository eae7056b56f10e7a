#pragma once
// The update policy: whether a file found on the previous session replaces a new file
// of the same name (so that the new session does not write it again). Times are
// compared at the medium's resolution: ISO records and UDF as written here hold whole
// seconds while disk files carry fractions, and FAT-like sources keep 2-second times.

#include <cstdint>

#include "foundation/system/DateTime.h"

// Which copy a session keeps when the medium already holds a file of the same name.
enum TFILE_UPDATE_POLICY {
  FUP_OLDERORSIZEDIFFER,
  FUP_ALWAYS,
  FUP_NEVER,
  FUP_SIZEDIFFER,
  FUP_OLDER,
  FUP_DATEDIFFER,
  FUP_SIZEORDATEDIFFER,
  FUP_SIZEANDDATEDIFFER,
  FUP_ASK
};

// The two date-times are less than 2 seconds apart.
bool SameTimeWithin2s(TDateTime a, TDateTime b);

struct TUpdateCandidate {
  std::int64_t NewSize = 0;
  TDateTime NewModified = 0;  // UTC
  bool NewFromFatLikeSource = false;
  std::int64_t MediaSize = 0;
  TDateTime MediaModified = 0;  // UTC
};

// True when the medium's copy replaces the new file.
bool MediaCopyReplacesNewFile(TFILE_UPDATE_POLICY policy, const TUpdateCandidate& c);
