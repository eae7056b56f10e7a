// The reader against FFmpeg's own avio on the same file: every read and seek gives the
// same value, position and end-of-file state, at the end and past it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/streams/QelFileStream.h"
#include "media/registry/ByteReader.h"
#include "tests/support/TestEnvironment.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace fs = std::filesystem;

namespace {

enum class Op { R8, Rb16, Rb24, Rb32, Rb64, Rl16, Rl24, Rl32, Rl64, Read, Set, Cur, Skip, Size };

// For Read, arg is a byte count; for Set, Cur and Skip it is an offset. The other operations
// ignore it.
struct Step {
  Op op;
  int64_t arg = 0;
};

// Results are widened to int64_t so that values, byte counts, positions and negative error codes
// all go through one comparison. A 64-bit read with its top bit set turns negative, in both
// overloads alike.
int64_t Apply(ByteReader& r, const Step& s) {
  // A Read step may ask for at most 64 bytes; the largest in the scripts is 40.
  uint8_t buf[64];
  switch (s.op) {
    case Op::R8: return r.r8();
    case Op::Rb16: return r.rb16();
    case Op::Rb24: return r.rb24();
    case Op::Rb32: return r.rb32();
    case Op::Rb64: return static_cast<int64_t>(r.rb64());
    case Op::Rl16: return r.rl16();
    case Op::Rl24: return r.rl24();
    case Op::Rl32: return r.rl32();
    case Op::Rl64: return static_cast<int64_t>(r.rl64());
    case Op::Read: return r.read(buf, static_cast<int>(s.arg));
    case Op::Set: return r.seek(s.arg, SEEK_SET);
    case Op::Cur: return r.seek(s.arg, SEEK_CUR);
    case Op::Skip: return r.skip(s.arg);
    case Op::Size: return r.seek(0, AVSEEK_SIZE);
  }
  return 0;
}

// Has to mirror the overload above case by case. An Op missing from both would return 0 twice and
// compare as equal.
int64_t Apply(AVIOContext* io, const Step& s) {
  uint8_t buf[64];
  switch (s.op) {
    case Op::R8: return avio_r8(io);
    case Op::Rb16: return avio_rb16(io);
    case Op::Rb24: return avio_rb24(io);
    case Op::Rb32: return avio_rb32(io);
    case Op::Rb64: return static_cast<int64_t>(avio_rb64(io));
    case Op::Rl16: return avio_rl16(io);
    case Op::Rl24: return avio_rl24(io);
    case Op::Rl32: return avio_rl32(io);
    case Op::Rl64: return static_cast<int64_t>(avio_rl64(io));
    case Op::Read: return avio_read(io, buf, static_cast<int>(s.arg));
    case Op::Set: return avio_seek(io, s.arg, SEEK_SET);
    case Op::Cur: return avio_seek(io, s.arg, SEEK_CUR);
    case Op::Skip: return avio_skip(io, s.arg);
    case Op::Size: return avio_size(io);
  }
  return 0;
}

TEST(ByteReader, ReadsAtAndPastTheEndAsAvioDoes) {
  const fs::path dir = fenwix::test::MakeTempDir("bytereader");
  const fs::path file = dir / "data.bin";
  {
    std::ofstream out(file, std::ios::binary);
    // Offset k holds (k + 1) * 17, from 0x11 to 0xBB, so all bytes differ and a wrong byte order
    // shows: the 16 bits at offset 9 are 0xAABB big-endian and 0xBBAA little-endian. From offset 7
    // on the top bit is set, which would reveal a sign extension.
    for (int i = 1; i <= 11; ++i) out.put(static_cast<char>(i * 17));
  }
  using enum Op;
  const std::vector<std::vector<Step>> scripts = {
      {{R8}, {Rb16}, {Rl32}, {Rb32}, {R8}, {R8}, {Rb16}, {Read, 4}},  // byte by byte to the end and over
      {{Set, 9}, {Rb16}, {R8}, {Set, 9}, {Rb32}, {Set, 10}, {Rl16}, {Set, 10}, {Rl24}, {Rb24}},
      {{Set, 3}, {Rb64}, {Set, 6}, {Rl64}, {Rl64}},
      {{Set, 5}, {Read, 40}, {Read, 1}, {Read, 0}, {Cur, -2}, {Read, 40}},
      {{Set, 11}, {Read, 1}, {R8}, {Set, 0}, {R8}},  // a successful seek clears end of file
      {{Skip, 4}, {Skip, -2}, {Rb16}, {Set, -1}, {R8}, {Cur, -100}, {R8}, {Size}, {R8}},
      {{Read, 8}, {Read, 8}, {Read, 8}, {Skip, -11}, {Read, 11}},  // refills across the small buffer
  };
  for (size_t n = 0; n < scripts.size(); ++n) {
    auto stream = TQelFileStream::Create_to_read(QString::fromStdString(file.string()));
    ASSERT_TRUE(stream && stream->Opened());
    // With a buffer of 3, even a single 32-bit read has to span a refill.
    ByteReader reader(*stream, 3);
    AVIOContext* io = nullptr;
    ASSERT_GE(avio_open(&io, file.c_str(), AVIO_FLAG_READ), 0);
    for (size_t i = 0; i < scripts[n].size(); ++i) {
      SCOPED_TRACE(testing::Message() << "script " << n << " step " << i);
      const Step& step = scripts[n][i];
      // Both sides carry their position and end-of-file state from step to step, so they must run
      // the same steps in the same order; after a mismatch the later steps of that script may
      // differ too.
      EXPECT_EQ(Apply(reader, step), Apply(io, step));
      EXPECT_EQ(reader.tell(), avio_tell(io));
      EXPECT_EQ(reader.feof(), avio_feof(io) != 0);
    }
    avio_closep(&io);
  }
}

// avio refuses or misplaces seeks past the end depending on its buffer; ours are plain positions.
TEST(ByteReader, SeeksPastAndFromTheEndAndOnAnEmptyStream) {
  const fs::path dir = fenwix::test::MakeTempDir("bytereader");
  const fs::path file = dir / "data.bin";
  std::ofstream(file, std::ios::binary) << "abcd";
  std::ofstream(dir / "empty.bin", std::ios::binary).close();
  auto stream = TQelFileStream::Create_to_read(QString::fromStdString(file.string()));
  ByteReader reader(*stream);
  EXPECT_EQ(reader.seek(-1, SEEK_END), 3);
  EXPECT_EQ(reader.r8(), unsigned('d'));
  // AVSEEK_FORCE is a flag beside the origin and must not change how SEEK_END is understood.
  EXPECT_EQ(reader.seek(0, SEEK_END | AVSEEK_FORCE), 4);
  // Five back from the end of four bytes would be -1. The seek is refused and the position stays
  // at 4.
  EXPECT_EQ(reader.seek(-5, SEEK_END), AVERROR(EINVAL));
  EXPECT_EQ(reader.tell(), 4);
  EXPECT_EQ(reader.seek(0, 7), AVERROR(EINVAL));
  EXPECT_EQ(reader.seek(30, SEEK_SET), 30);
  EXPECT_EQ(reader.rb16(), 0u);
  EXPECT_TRUE(reader.feof());
  // The failed read returned 0 and raised end of file but did not move, so the relative seek below
  // starts from 30 and lands on 30 - 28 = 2.
  EXPECT_EQ(reader.tell(), 30);
  EXPECT_EQ(reader.seek(-28, SEEK_CUR), 2);
  EXPECT_FALSE(reader.feof());
  EXPECT_EQ(reader.rb16(), unsigned('c' << 8 | 'd'));
  // Taking exactly the last two bytes does not raise end of file; only a read that needs more than
  // there is does.
  EXPECT_FALSE(reader.feof());

  auto empty = TQelFileStream::Create_to_read(QString::fromStdString((dir / "empty.bin").string()));
  ByteReader none(*empty);
  EXPECT_EQ(none.size(), 0);
  EXPECT_FALSE(none.feof());
  EXPECT_EQ(none.rb32(), 0u);
  EXPECT_TRUE(none.feof());
  uint8_t b;
  EXPECT_EQ(none.read(&b, 1), AVERROR_EOF);
  // Reaching the end is reported by read and feof, and is not kept as an error.
  EXPECT_EQ(none.error(), 0);
}

}  // namespace
