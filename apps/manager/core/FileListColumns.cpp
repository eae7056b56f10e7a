#include "apps/manager/core/FileListColumns.h"

#include "apps/manager/project/ProjectKinds.h"

bool FileListColumnShown(std::uint8_t kind, int column) {
  const bool audioCd = kind == PROJECT_KIND_AUDIOCD;
  const bool audio = audioCd || kind == PROJECT_KIND_AUDIOMP3;
  switch (column) {
    case FLC_Number: return audioCd;
    case FLC_Name:
    case FLC_Type: return true;
    case FLC_Duration:
    case FLC_SizeConverted: return audio;
    case FLC_Size:
    case FLC_DateCreated:
    case FLC_DateModified: return !audio;
    default: return false;
  }
}
