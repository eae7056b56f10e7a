#pragma once
// A resource that processes use together, such as temporary files that several runs
// of one program share. Each user holds a shared flock on the resource's lock file
// for as long as it uses it; a user that finds no other one may take the resource
// alone (an exclusive flock) to clean it up, and nobody joins until it has done so.
// Every object is one user, also two in the same process; a user that dies lets go.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ipc/UniqueFd.h"

namespace fenwix::platform {

class SharedUse {
 public:
  // Holds the resource alone while it lives, then shares it again.
  class Alone {
   public:
    Alone(Alone&& other) noexcept : use_(std::exchange(other.use_, nullptr)) {}
    Alone& operator=(Alone&&) = delete;
    ~Alone();

   private:
    friend class SharedUse;
    explicit Alone(SharedUse& use) : use_(&use) {}
    SharedUse* use_;
  };

  // Joins the users of the resource of this name, waiting at most timeoutMs while
  // one holds it alone. Null on an empty name, when the lock file cannot be used or
  // when the wait ran out.
  static std::unique_ptr<SharedUse> Join(const QString& name, uint32_t timeoutMs);

  // The resource alone when no other user holds it; none while others use it. One
  // Alone of an object at a time.
  std::optional<Alone> TryAlone();

  const QString& name() const { return name_; }

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  // For Join only (Key is private).
  SharedUse(Key, QString name, UniqueFd fd) : name_(std::move(name)), fd_(std::move(fd)) {}
  SharedUse(const SharedUse&) = delete;
  SharedUse& operator=(const SharedUse&) = delete;

 private:
  QString name_;
  UniqueFd fd_;
  bool shared_ = true;  // false once a failed conversion lost the shared lock
};

}  // namespace fenwix::platform
