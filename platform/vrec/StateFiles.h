#pragma once
// Files of a virtual drive folder, and the fd locks that mark an exclusive opener and
// the openers that lock the tray.

#include <string>

namespace fenwix::platform::vrec {

struct DriveFiles {
  std::string folder;
  std::string Model() const { return folder + "/model.json"; }
  std::string State() const { return folder + "/state.json"; }
  std::string Progress() const { return folder + "/state.progress"; }
  std::string Image() const { return folder + "/medium.img"; }
  std::string AudioImage() const { return folder + "/audio.img"; }
  std::string Faults() const { return folder + "/faults.json"; }
  std::string Lock() const { return folder + "/state.lock"; }
  std::string Exclusive() const { return folder + "/exclusive.lock"; }
  // Locked by the run that claims the drive, whatever its user or runtime folder.
  std::string Claim() const { return folder + "/claim.lock"; }
  // Held shared by every opener whose PREVENT MEDIUM REMOVAL is in force.
  std::string TrayLock() const { return folder + "/tray.lock"; }
};

// A tray marked locked whose lockers have all closed their drive or died: as a real
// drive's door is unlocked when the last opener goes, the mark no longer holds.
bool TrayLockersGone(const DriveFiles& files);

// Replaces the file by writing a sibling and renaming it over (readers see old or new).
void WriteFileAtomically(const std::string& file, const std::string& bytes);

// flock on a file; released when destroyed, or by the kernel with its process.
class FileLock {
 public:
  // Does not block: Held() is false when another opener has it.
  static FileLock TryExclusive(const std::string& file);
  // Blocks until a shared lock is held. Throws EQelIoError.
  static FileLock Shared(const std::string& file);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();
  bool Held() const { return fd_ >= 0; }

 private:
  FileLock() = default;
  int fd_ = -1;
};

}  // namespace fenwix::platform::vrec
