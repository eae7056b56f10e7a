#include "platform/vrec/WriteProgress.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/base/QelError.h"

namespace fenwix::platform::vrec {
namespace {

// Little-endian layout: magic, token, highest written, DAO next, track count, then one
// written count per track.
constexpr std::array<char, 4> kMagic = {'F', 'X', 'W', 'P'};
constexpr size_t kTokenAt = 4;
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

void ApplyRecord(MediumState& state, const uint8_t* record, size_t size) {
  if (state.saveToken == 0 || size < kHeader || std::memcmp(record, kMagic.data(), kMagic.size()) != 0) return;
  if (Get(&record[kTokenAt], 8) != state.saveToken) return;
  const size_t count = Get(&record[28], 4);
  if (count != state.tracks.size() || size < kHeader + count * 8) return;
  // A record only ever adds to what its state.json says: sectors are never taken away.
  state.highestWritten = std::max(state.highestWritten, int64_t(Get(&record[12], 8)));
  state.daoNext = std::max(state.daoNext, int64_t(Get(&record[20], 8)));
  for (size_t i = 0; i < count; ++i)
    state.tracks[i].written = std::max(state.tracks[i].written, int64_t(Get(&record[kHeader + i * 8], 8)));
}

}  // namespace

uint64_t NewSaveToken() {
  thread_local std::mt19937_64 rng{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
  uint64_t token = 0;
  while (token == 0) token = rng();
  return token;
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
  if (n > 0) ApplyRecord(state, record.data(), size_t(n));
}

WriteProgressRecord::WriteProgressRecord(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EQelIoError("cannot write " + file + ": " + std::strerror(errno));
  struct stat st {};
  // Growing the file keeps a shorter record as it is, and the mapping needs the room.
  int err = ::fstat(fd, &st) != 0 || (st.st_size < off_t(kRecordSize) && ::ftruncate(fd, kRecordSize) != 0) ? errno : 0;
  void* map = err ? MAP_FAILED : ::mmap(nullptr, kRecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (!err && map == MAP_FAILED) err = errno;
  ::close(fd);
  if (err) throw EQelIoError("cannot map " + file + ": " + std::strerror(err));
  record_ = static_cast<uint8_t*>(map);
}

WriteProgressRecord::~WriteProgressRecord() { ::munmap(record_, kRecordSize); }

bool WriteProgressRecord::Save(const MediumState& state) {
  if (state.saveToken == 0 || state.tracks.size() > kMaxTracks) return false;
  // In place, field by field: a count only grows under one token, and a new token goes
  // in last, so a record cut short by a kill is the old one or void, never wrong.
  const bool sameToken =
      std::memcmp(record_, kMagic.data(), kMagic.size()) == 0 && Get(&record_[kTokenAt], 8) == state.saveToken;
  if (!sameToken) Put(&record_[kTokenAt], 0, 8);
  Put(&record_[12], uint64_t(state.highestWritten), 8);
  Put(&record_[20], uint64_t(state.daoNext), 8);
  Put(&record_[28], state.tracks.size(), 4);
  for (size_t i = 0; i < state.tracks.size(); ++i) Put(&record_[kHeader + i * 8], uint64_t(state.tracks[i].written), 8);
  if (!sameToken) {
    std::memcpy(record_, kMagic.data(), kMagic.size());
    std::atomic_thread_fence(std::memory_order_release);
    Put(&record_[kTokenAt], state.saveToken, 8);
  }
  return true;
}

void WriteProgressRecord::Apply(MediumState& state) const { ApplyRecord(state, record_, kRecordSize); }

}  // namespace fenwix::platform::vrec
