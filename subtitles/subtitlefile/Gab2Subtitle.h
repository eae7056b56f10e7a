#pragma once
// Subtitles that AVI files carry in GAB2 chunks: a UTF-16 stream name, then SubRip text.

#include <cstdint>
#include <memory>

class TSubtitleFrameList;

// The chunk's SubRip text as frames; false (list null) for a chunk that is not GAB2,
// whose name runs past its end, or whose text gives no frame. Text cut short by the
// chunk's end is read as far as it goes.
bool LoadGab2SubtitleChunk(const uint8_t* data, int64_t size, std::unique_ptr<TSubtitleFrameList>& list);
