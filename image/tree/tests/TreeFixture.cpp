#include "image/tree/tests/TreeFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "foundation/system/LongPath.h"
#include "image/tree/ImageStream.h"
#include "tests/support/TestEnvironment.h"

namespace treetest {

void ScanInto(TDirEntry& dir, const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(folder)) entries.push_back(e.path());
  std::sort(entries.begin(), entries.end());
  for (const auto& p : entries) {
    const QString name = QString::fromStdString(p.string());
    TFindData fd;
    ASSERT_TRUE(FindFirstFileLong(name, fd)) << p;
    if (fs::is_directory(p))
      ScanInto(*dir.AddDir(fd), p);
    else
      dir.AddFile(name, fd);
  }
}

std::int64_t BuildImage(TImageTree& tree, const fs::path& image) {
  const fs::path cache = image.string() + ".cache";
  if (!tree.BuildStructures(QString::fromStdString(cache.string()), true)) return -1;
  const std::int64_t total = StreamImage(tree, cache, image);
  EXPECT_FALSE(fs::exists(cache)) << "the stream deletes its cache";
  return total;
}

std::int64_t StreamImage(TImageTree& tree, const fs::path& cache, const fs::path& image) {
  TImageStream stream(tree, QString::fromStdString(cache.string()));
  const int fd = ::open(image.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  EXPECT_GE(fd, 0);
  std::vector<std::uint8_t> buffer(8 << 20);
  std::int64_t total = 0;
  for (;;) {
    const std::int64_t n = stream.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
    if (n <= 0) break;
    static const std::vector<std::uint8_t> zeros(8 << 20);
    const bool zero = std::memcmp(buffer.data(), zeros.data(), static_cast<std::size_t>(n)) == 0;
    if (zero)
      ::lseek(fd, n, SEEK_CUR);
    else
      EXPECT_EQ(n, ::write(fd, buffer.data(), static_cast<std::size_t>(n)));
    total += n;
  }
  EXPECT_EQ(0, ::ftruncate(fd, total));
  ::close(fd);
  EXPECT_EQ(0, stream.Read(buffer.data(), 2048));
  return total;
}

void ExpectSameFiles(const fs::path& a, const fs::path& b) {
  std::size_t count = 0;
  for (const auto& e : fs::recursive_directory_iterator(a)) {
    if (!e.is_regular_file()) continue;
    ++count;
    const fs::path other = b / fs::relative(e.path(), a);
    ASSERT_TRUE(fs::exists(other)) << other;
    EXPECT_TRUE(fenwix::test::ReadFile(e.path()) == fenwix::test::ReadFile(other)) << other;
  }
  std::size_t theirs = 0;
  for (const auto& e : fs::recursive_directory_iterator(b)) theirs += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(count, theirs);
}

void WriteBytes(const fs::path& p, std::size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  std::mt19937 rng(seed);
  for (char& c : bytes) c = static_cast<char>(rng());
  fenwix::test::WriteFile(p, bytes);
}

}  // namespace treetest
