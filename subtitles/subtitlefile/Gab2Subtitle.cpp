/*
 * Steps through a GAB2 chunk by its little-endian length fields and hands the text after the
 * stream name to the SubRip reader through that reader's memory stream, with the frames given to
 * the caller once at least one was read.
 */
#include "subtitles/subtitlefile/Gab2Subtitle.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstring>

#include "subtitles/subtitlefile/SrtSubtitleFile.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool LoadGab2SubtitleChunk(const uint8_t* data, int64_t size, std::unique_ptr<TSubtitleFrameList>& list) {
  list.reset();
  static constexpr uint8_t kHead[7] = {'G', 'A', 'B', '2', 0, 2, 0};
  if (!data || size <= 17 || std::memcmp(data, kHead, sizeof kHead) != 0) return false;
  // The name length is at 7 and the name at 11; the text length follows two bytes after the name,
  // then the text. With N = 10 the text length is at 23 and the text at 27.
  const uint64_t N = Le32(data + 7);
  // Unsigned 64-bit: a huge name length cannot wrap past the check.
  if (11 + N + 6 > static_cast<uint64_t>(size)) return false;
  const uint64_t L = Le32(data + 13 + N);
  const uint64_t available = static_cast<uint64_t>(size) - (17 + N);
  if (L > available)
    std::fprintf(stderr, "incomplete txts packet: expected %llu, got %llu\n", static_cast<unsigned long long>(L),
                 static_cast<unsigned long long>(available));
  const uint64_t taken = std::min(L, available);
  auto frames = std::make_unique<TSubtitleFrameList>();
  TSrtSubtitleFile reader(nullptr, frames.get());
  reader.Memory_Stream() = QByteArray(reinterpret_cast<const char*>(data + 17 + N), static_cast<qsizetype>(taken));
  if (!reader.Load(0) || frames->Count() == 0) return false;
  list = std::move(frames);
  return true;
}
