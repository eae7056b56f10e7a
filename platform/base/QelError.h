#pragma once
// The suite's own exceptions, at the bottom of the module graph so that every layer
// can raise them. Outside the drive layer (which answers with booleans
// and keeps the sense) failures raise one of these; they are caught where the user
// is shown a message.

#include <stdexcept>
#include <string>

class EQelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~EQelError() override;
};

// Input that cannot be used: a broken image, IFO, project or translation file.
class EQelBadInput : public EQelError {
 public:
  using EQelError::EQelError;
  ~EQelBadInput() override;
};

// A file or device that could not be opened, read or written.
class EQelIoError : public EQelError {
 public:
  using EQelError::EQelError;
  ~EQelIoError() override;
};
