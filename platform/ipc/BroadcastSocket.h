#pragma once
// Broadcasts between the processes of one user: every hidden window binds a Unix
// datagram socket in the broadcast part of the private runtime folder, and a sender
// writes the message to each socket there. The folder's permissions keep other users
// out; a receiver also checks each datagram's sender uid (SO_PASSCRED) and a sender
// writes only to sockets owned by this user. Sockets left by dead processes are
// removed by the next sender.

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "platform/ipc/UniqueFd.h"
#include "platform/ipc/WindowMessages.h"

namespace fenwix::platform {

struct BroadcastMessage {
  QString name;  // the registered message's name
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class BroadcastSocket {
 public:
  // Binds a new socket in the broadcast folder; null when the folder is unusable.
  static std::unique_ptr<BroadcastSocket> Open();
  BroadcastSocket(UniqueFd fd, std::string fileName) : fd_(std::move(fd)), fileName_(std::move(fileName)) {}
  ~BroadcastSocket();  // removes its socket file

  int fd() const { return fd_.get(); }
  const std::string& fileName() const { return fileName_; }
  // The next well-formed message from a process of this user; nullopt when none is
  // pending (anything else that arrives is dropped).
  std::optional<BroadcastMessage> Read();

 private:
  UniqueFd fd_;
  std::string fileName_;
};

// Sends the message to every socket in the broadcast folder (this process's own
// included) without waiting on any; false when the folder is unusable or the name
// does not fit.
bool SendBroadcast(const BroadcastMessage& message);

}  // namespace fenwix::platform
