#pragma once
// Temporary files for the cluster tests, sparse where they are large.

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <string>

#include "tests/support/TestEnvironment.h"

inline QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

inline QString MakeFile(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
  fenwix::test::WriteFile(dir / name, bytes);
  return Q(dir / name);
}

// A sparse file of size bytes with bytes written at offset.
inline QString MakeSparseFile(const std::filesystem::path& path, int64_t size, int64_t offset = 0,
                              const std::string& bytes = {}) {
  const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0 ||
      (!bytes.empty() && ::pwrite(fd, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size())))
    throw std::runtime_error("cannot make " + path.string());
  ::close(fd);
  return Q(path);
}

inline std::string ReadAt(const std::filesystem::path& path, int64_t offset, size_t n) {
  std::string out(n, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY);
  const ssize_t got = fd < 0 ? -1 : ::pread(fd, out.data(), n, offset);
  if (fd >= 0) ::close(fd);
  out.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return out;
}
