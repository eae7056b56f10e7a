#include "platform/vrec/WriteProgress.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/base/QelError.h"

namespace fenwix::platform::vrec {
namespace {

// Little-endian layout: magic, token, highest written, DAO next, track count, then one
// written count per track.
constexpr std::array<char, 4> kMagic = {'F', 'X', 'W', 'P'};
constexpr size_t kHeader = 4 + 8 + 8 + 8 + 4;
constexpr size_t kMaxTracks = 128;
constexpr size_t kRecordSize = kHeader + kMaxTracks * 8;

void Put(uint8_t* p, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint64_t Get(const uint8_t* p, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

uint64_t NewSaveToken() {
  thread_local std::mt19937_64 rng{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
  uint64_t token = 0;
  while (token == 0) token = rng();
  return token;
}

bool SaveWriteProgress(const MediumState& state, const std::string& file) {
  if (state.saveToken == 0 || state.tracks.size() > kMaxTracks) return false;
  std::array<uint8_t, kRecordSize> record{};
  std::memcpy(record.data(), kMagic.data(), kMagic.size());
  Put(&record[4], state.saveToken, 8);
  Put(&record[12], uint64_t(state.highestWritten), 8);
  Put(&record[20], uint64_t(state.daoNext), 8);
  Put(&record[28], state.tracks.size(), 4);
  for (size_t i = 0; i < state.tracks.size(); ++i) Put(&record[kHeader + i * 8], uint64_t(state.tracks[i].written), 8);
  // One write of a whole record at offset 0: a killed process leaves the old record or
  // the new one, since the data reach the page cache in one call.
  const size_t size = kHeader + state.tracks.size() * 8;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EQelIoError("cannot write " + file + ": " + std::strerror(errno));
  ssize_t n;
  do n = ::pwrite(fd, record.data(), size, 0);
  while (n < 0 && errno == EINTR);
  const int err = errno;
  ::close(fd);
  if (n != ssize_t(size)) throw EQelIoError("cannot write " + file + ": " + std::strerror(n < 0 ? err : EIO));
  return true;
}

void ApplyWriteProgress(MediumState& state, const std::string& file) {
  if (state.saveToken == 0) return;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::array<uint8_t, kRecordSize> record{};
  ssize_t n;
  do n = ::pread(fd, record.data(), record.size(), 0);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < ssize_t(kHeader) || std::memcmp(record.data(), kMagic.data(), kMagic.size()) != 0) return;
  if (Get(&record[4], 8) != state.saveToken) return;
  const size_t count = Get(&record[28], 4);
  if (count != state.tracks.size() || size_t(n) < kHeader + count * 8) return;
  // A record only ever adds to what its state.json says: sectors are never taken away.
  state.highestWritten = std::max(state.highestWritten, int64_t(Get(&record[12], 8)));
  state.daoNext = std::max(state.daoNext, int64_t(Get(&record[20], 8)));
  for (size_t i = 0; i < count; ++i)
    state.tracks[i].written = std::max(state.tracks[i].written, int64_t(Get(&record[kHeader + i * 8], 8)));
}

}  // namespace fenwix::platform::vrec
