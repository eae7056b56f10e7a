#pragma once
// Fuzz bytes as a file that has no name on disk, for readers that open paths.

#include <QString>
#include <cstddef>
#include <cstdint>

class TMemoryFile {
 public:
  TMemoryFile(const std::uint8_t* data, std::size_t size);
  ~TMemoryFile();
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  QString Path() const { return QStringLiteral("/proc/self/fd/%1").arg(FFd); }
  bool Ok() const { return FFd >= 0; }

 private:
  int FFd;
};
