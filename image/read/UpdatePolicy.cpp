#include "image/read/UpdatePolicy.h"

#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// In whole milliseconds: a day fraction does not hold a second's edge exactly.
double SecondsApart(TDateTime a, TDateTime b) { return std::round((a - b) * kSecondsPerDay * 1000) / 1000; }

// The medium keeps whole seconds (a writer may round or cut), a FAT-like source two.
double Resolution(const TUpdateCandidate& c) { return c.NewFromFatLikeSource ? 2.0 : 1.0; }

bool SameTime(const TUpdateCandidate& c) {
  return std::fabs(SecondsApart(c.NewModified, c.MediaModified)) < Resolution(c);
}

bool NewIsNotNewer(const TUpdateCandidate& c) { return SecondsApart(c.NewModified, c.MediaModified) < Resolution(c); }

}  // namespace

bool SameTimeWithin2s(TDateTime a, TDateTime b) { return std::fabs(SecondsApart(a, b)) < 2.0; }

bool MediaCopyReplacesNewFile(TFILE_UPDATE_POLICY policy, const TUpdateCandidate& c) {
  const bool sameSize = c.NewSize == c.MediaSize;
  switch (policy) {
    case FUP_OLDERORSIZEDIFFER: return sameSize && NewIsNotNewer(c);
    case FUP_ALWAYS: return false;
    case FUP_NEVER: return true;
    case FUP_SIZEDIFFER: return sameSize;
    case FUP_OLDER: return NewIsNotNewer(c);
    case FUP_DATEDIFFER: return SameTime(c);
    case FUP_SIZEORDATEDIFFER: return sameSize && SameTimeWithin2s(c.NewModified, c.MediaModified);
    case FUP_SIZEANDDATEDIFFER: return sameSize || SameTime(c);
    case FUP_ASK: return false;
  }
  return false;
}
