#include "platform/vrec/DriveLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/QelError.h"

namespace fenwix::platform::vrec {
namespace {

constexpr char kMagic[8] = {'F', 'X', 'V', 'R', 'L', 'C', 'K', '1'};

std::string Failure(const char* what, const std::string& file, int err) {
  return std::string("cannot ") + what + " " + file + ": " + std::strerror(err);
}

// Drops the set-up flock and closes the descriptor. The unlock is explicit: the
// mapping keeps the open file, and with it the flock, alive after the close.
struct SetUpFile {
  int fd;
  ~SetUpFile() {
    ::flock(fd, LOCK_UN);
    ::close(fd);
  }
};

}  // namespace

struct DriveLock::Shared {
  char magic[8];
  uint32_t size;  // of this layout: a file of another build's layout is set up again
  pthread_mutex_t mutex;
  uint64_t changes;
};

DriveLock::DriveLock(const std::string& file) {
  SetUpFile f{::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
  if (f.fd < 0) throw EQelIoError(Failure("open", file, errno));
  // Set-up runs under a plain flock, so two first openers cannot both initialise.
  while (::flock(f.fd, LOCK_EX) != 0)
    if (errno != EINTR) throw EQelIoError(Failure("lock", file, errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) throw EQelIoError(Failure("read", file, errno));
  Shared probe{};
  const bool ready = st.st_size == off_t(sizeof(Shared)) &&
                     ::pread(f.fd, &probe, sizeof probe.magic + sizeof probe.size, 0) ==
                         ssize_t(sizeof probe.magic + sizeof probe.size) &&
                     std::memcmp(probe.magic, kMagic, sizeof kMagic) == 0 && probe.size == sizeof(Shared);
  if (!ready && (::ftruncate(f.fd, 0) != 0 || ::ftruncate(f.fd, off_t(sizeof(Shared))) != 0))
    throw EQelIoError(Failure("set up", file, errno));
  void* map = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, f.fd, 0);
  if (map == MAP_FAILED) throw EQelIoError(Failure("map", file, errno));
  shared_ = static_cast<Shared*>(map);
  if (!ready) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    const int rc = pthread_mutex_init(&shared_->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
      ::munmap(map, sizeof(Shared));
      throw EQelIoError(Failure("set up", file, rc));
    }
    shared_->size = sizeof(Shared);
    std::memcpy(shared_->magic, kMagic, sizeof kMagic);
  }
}

DriveLock::~DriveLock() { ::munmap(shared_, sizeof(Shared)); }

void DriveLock::lock() {
  const int rc = pthread_mutex_lock(&shared_->mutex);
  // The holder died mid-command. What it guarded is whole: state.json is replaced by
  // rename and the progress record only ever grows.
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&shared_->mutex);
    return;
  }
  if (rc != 0) throw EQelIoError(std::string("cannot lock the drive: ") + std::strerror(rc));
}

void DriveLock::unlock() { pthread_mutex_unlock(&shared_->mutex); }

uint64_t DriveLock::Changes() const { return shared_->changes; }

void DriveLock::CountChange() { ++shared_->changes; }

}  // namespace fenwix::platform::vrec
