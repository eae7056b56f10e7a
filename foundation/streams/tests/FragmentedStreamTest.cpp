#include <gtest/gtest.h>

#include "foundation/streams/FragmentedStream.h"
#include "foundation/streams/QelFileStream.h"
#include "foundation/streams/tests/ClusterTestSupport.h"
#include "foundation/streams/tests/MemoryStream.h"

namespace {

TEST(FragmentedStream, ConcatenatesFragmentsInTheOrderGiven) {
  TTestMemoryStream source(Pattern(50 * 2048 + 3000));
  TFragmented_stream s(source, {{100, 2, 3000}, {50, 3, 5000}}, 50);
  ASSERT_EQ(s.GetSize(), 8000);
  std::string out(9000, '\0');
  ASSERT_EQ(s.Read(out.data(), 9000), 8000);
  EXPECT_EQ(out.substr(0, 3000), source.Bytes().substr(std::size_t{50} * 2048, 3000));
  EXPECT_EQ(out.substr(3000, 5000), source.Bytes().substr(0, 5000));

  s.Seek(2998, TSeekOrigin::soBeginning);
  char four[4];
  ASSERT_EQ(s.Read(four, 4), 4);
  EXPECT_EQ(std::string(four, 4), source.Bytes().substr(50 * 2048 + 2998, 2) + source.Bytes().substr(0, 2));

  s.SetSize(10);
  EXPECT_EQ(s.GetSize(), 8000);
}

TEST(FragmentedStream, OneFragmentResizesAndWritesStayInside) {
  TTestMemoryStream source(std::string(4096, '.'));
  TFragmented_stream s(source, {{1, 1, 100}}, 0);
  s.SetSize(50);
  EXPECT_EQ(s.GetSize(), 50);
  const std::string data(80, 'w');
  EXPECT_EQ(s.Write(data.data(), 80), 50);
  EXPECT_EQ(source.Bytes().substr(2048, 51), std::string(50, 'w') + ".");
}

TEST(FragmentedStream, OffsetsBeyondFourGiBAndFragmentsBeforeTheSource) {
  const auto dir = fenwix::test::MakeTempDir();
  const int64_t at = int64_t{1} << 32;  // sector 2^21
  MakeSparseFile(dir / "medium", at + 2048, at, "marker");
  auto medium = TQelFileStream::Create_to_read(Q(dir / "medium"));
  ASSERT_TRUE(medium->Opened());
  TFragmented_stream s(*medium, {{(1u << 21) + 10, 1, 6}}, 10);
  EXPECT_EQ(s.Fragments()[0].Org.Start_Pos, at);
  char out[6];
  ASSERT_EQ(s.Read(out, 6), 6);
  EXPECT_EQ(std::string(out, 6), "marker");

  EXPECT_THROW(TFragmented_stream(*medium, {{5, 1, 6}}, 10), EQelBadInput);
  TFragmented_stream empty(TRange_Array{{0, 9}});
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_EQ(empty.Read(out, 6), 0);
}

}  // namespace
