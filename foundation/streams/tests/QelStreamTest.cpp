#include <gtest/gtest.h>

#include "foundation/streams/QelFileStream.h"
#include "foundation/streams/QelIStream.h"
#include "foundation/streams/StreamHook.h"
#include "foundation/streams/tests/ClusterTestSupport.h"
#include "foundation/streams/tests/MemoryStream.h"

namespace {

namespace fs = std::filesystem;

struct RecordingHook : IStreamHook {
  std::vector<std::tuple<std::string, int64_t, int64_t>> calls;
  void AfterRead(IStream&, int64_t position, const void*, int64_t count) override {
    calls.emplace_back("read", position, count);
  }
  void BeforeWrite(IStream&, int64_t position, const void*, int64_t count) override {
    calls.emplace_back("write", position, count);
  }
};

TEST(QelIStream, HookSeesReadsAndWritesWithTheirPositions) {
  auto memory = std::make_unique<TTestMemoryStream>(Pattern(10));
  auto s = TQelIStream::Create(std::move(memory));
  auto hook = std::make_shared<RecordingHook>();
  EXPECT_EQ(s->RegisterHook(hook), 0);
  s->SetPosition(2);
  char buffer[8];
  EXPECT_EQ(s->Read(buffer, 5), 5);
  EXPECT_EQ(s->Write("ab", 2), 2);

  // Every base stream handed out stays valid and passes through the hook.
  auto first = s->GetBaseStream();
  auto second = s->GetBaseStream();
  s.reset();
  first->SetPosition(0);
  EXPECT_EQ(first->Read(buffer, 8), 8);
  EXPECT_EQ(second->GetSize(), 10);
  const std::vector<std::tuple<std::string, int64_t, int64_t>> want{{"read", 2, 5}, {"write", 7, 2}, {"read", 0, 8}};
  EXPECT_EQ(hook->calls, want);
}

TEST(QelIStream, PassesStraightThroughWithoutAHook) {
  TTestMemoryStream memory(Pattern(10));
  auto s = TQelIStream::Create(memory);
  EXPECT_EQ(s->GetBaseStream().get(), &memory);
  EXPECT_FALSE(s->Zones());
  EXPECT_EQ(s->CopyFrom(TQelIStream::Create(memory), 5), 0);
  char buffer[20];
  EXPECT_THROW(s->ReadBuffer(buffer, 20), EReadError);
  EXPECT_EQ(s->GetFileName(), QString());
  EXPECT_FALSE(StreamHookProvider()());
}

TEST(QelFileStream, OpensWithoutTruncatingAndCreatesFolders) {
  const auto dir = fenwix::test::MakeTempDir();
  auto missing = TQelFileStream::Create_to_read(Q(dir / "missing"));
  EXPECT_FALSE(missing->Opened());
  EXPECT_FALSE(TQelFileStream::Create_to_read(Q(dir))->Opened());

  const QString name = Q(dir / "a/b/file");
  {
    auto w = TQelFileStream::Create_to_write(name);
    ASSERT_TRUE(w->Opened());
    w->WriteBuffer("hello", 5);
  }
  {
    auto w = TQelFileStream::Create_to_write(name);
    EXPECT_EQ(w->GetSize(), 5);
    w->Seek(0, TSeekOrigin::soEnd);
    w->WriteBuffer("!", 1);
  }
  EXPECT_EQ(fenwix::test::ReadFile(dir / "a/b/file"), "hello!");

  auto r = TQelFileStream::Create_to_read(name);
  ASSERT_TRUE(r->Opened());
  EXPECT_THROW(r->WriteBuffer("x", 1), EWriteError);
  auto intf = TQelIStream::Create(std::move(r));
  EXPECT_EQ(intf->GetPath(), Q(dir / "a/b") + "/");
  EXPECT_EQ(intf->GetFileName(), name);
}

}  // namespace
