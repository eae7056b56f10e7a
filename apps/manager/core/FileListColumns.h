#pragma once
// The columns of the project's file list and which of them a project kind shows.

#include <cstdint>

enum TFileListColumn {
  FLC_Number,
  FLC_Name,
  FLC_Type,
  FLC_Size,
  FLC_Duration,
  FLC_DateCreated,
  FLC_DateModified,
  FLC_SizeConverted,
  FLC_Count
};

// Name and type always; "#" for an audio CD; durations and converted sizes for the
// audio kinds; sizes and dates for the others.
bool FileListColumnShown(std::uint8_t kind, int column);
