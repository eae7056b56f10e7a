// A handle stream read for a known size: it stops where the size says, without the
// read that would only meet the end, and reads on as Read does for any other size.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "foundation/streams/HandleStream.h"

namespace {

// A pipe holding bytes whose writer stays open, read without blocking: a read past
// them fails instead of meeting an end, so every read made beyond them shows.
struct TPipe {
  int ends[2] = {-1, -1};
  explicit TPipe(const std::string& bytes) {
    EXPECT_EQ(0, ::pipe2(ends, O_NONBLOCK | O_CLOEXEC));
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), ::write(ends[1], bytes.data(), bytes.size()));
  }
  ~TPipe() { ::close(ends[1]); }
};

TEST(HandleStream, ReadForAKnownSizeStopsThere) {
  const std::string bytes(3000, 'k');
  std::string buffer(4096, '\0');
  {
    TPipe pipe(bytes);
    THandleStream s(pipe.ends[0]);
    EXPECT_EQ(3000, s.ReadKnownSize(buffer.data(), 4096, 3000));
    EXPECT_EQ(bytes, buffer.substr(0, 3000));
  }
  // Any other size reads on, as Read does: here into the empty pipe.
  for (const std::int64_t known : {2999, 3001, 4096, -1}) {
    SCOPED_TRACE(known);
    TPipe pipe(bytes);
    THandleStream s(pipe.ends[0]);
    EXPECT_THROW(s.ReadKnownSize(buffer.data(), 4096, known), EReadError);
  }
  {
    TPipe pipe(bytes);
    THandleStream s(pipe.ends[0]);
    EXPECT_THROW(s.Read(buffer.data(), 4096), EReadError);
  }
  // Count reached first: the size is not waited for.
  TPipe pipe(bytes);
  THandleStream s(pipe.ends[0]);
  EXPECT_EQ(2048, s.ReadKnownSize(buffer.data(), 2048, 3000));
}

}  // namespace
