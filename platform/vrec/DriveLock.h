#pragma once
// The lock that serialises the commands of every process using a virtual drive: a
// robust, process-shared mutex in the mapped lock file. Taking it free costs no system
// call, and a holder that dies (killed mid-command) frees it, as an fd lock would go
// with its process. Beside it a count of the changes made to the drive's state and
// fault files, so an opener learns that another replaced them without asking the file
// system on every command.

#include <cstdint>
#include <string>

namespace fenwix::platform::vrec {

class DriveLock {
 public:
  // Maps the file, setting it up when it is new. Throws EQelIoError.
  explicit DriveLock(const std::string& file);
  DriveLock(const DriveLock&) = delete;
  DriveLock& operator=(const DriveLock&) = delete;
  ~DriveLock();

  // BasicLockable, for std::lock_guard. Throws EQelIoError when the lock is unusable.
  void lock();
  void unlock();

  // Under the lock: every writer of state.json or faults.json counts its change
  // before it replaces the file.
  uint64_t Changes() const;
  void CountChange();

 private:
  struct Shared;
  Shared* shared_ = nullptr;
};

}  // namespace fenwix::platform::vrec
