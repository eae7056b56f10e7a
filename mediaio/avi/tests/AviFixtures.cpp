/*
 * Supplies the AVI files the tests read, making each one when it is first asked for and
 * remembering its path. AviFixture is the way in: it has ffmpeg encode a file, assembles the
 * OpenDML one from bytes, or alters a copy of asp_mp3. The altering steps and EmptyChunks both
 * find the index through Idx1At, so they work only on files that still have an idx1. Failures are
 * thrown as runtime_error and so end the test that asked.
 */
#include "mediaio/avi/tests/AviFixtures.h"

#include <map>
#include <stdexcept>

#include "mediaio/avi/tests/AviTestFiles.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace avitest {

namespace {

// The key is the fixture's name, the value the ffmpeg options that go before the output path.
const std::map<std::string, std::vector<std::string>> kMade = {
    {"asp_mp3", {"-c:v", "mpeg4", "-bf", "2", "-g", "12", "-c:a", "libmp3lame", "-b:a", "64k"}},
    {"mjpeg_pcm", {"-c:v", "mjpeg", "-c:a", "pcm_s16le", "-ar", "8000"}},
    {"h264_ac3", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "ac3", "-b:a", "96k", "-ar", "48000"}},
};

std::filesystem::path Make(const std::filesystem::path& out, const std::vector<std::string>& codecs) {
  std::vector<std::string> args = {"ffmpeg", "-v",    "error", "-y",
                                   "-f",     "lavfi", "-i",    "testsrc=size=64x48:rate=25",
                                   "-f",     "lavfi", "-i",    "sine=frequency=440:sample_rate=44100",
                                   "-t",     "1"};
  // ffmpeg applies options to the next file named, so the codecs must stand after both inputs and
  // before the output path.
  args.insert(args.end(), codecs.begin(), codecs.end());
  args.push_back(out.string());
  const auto r = fenwix::test::RunTool(args);
  if (r.code != 0) throw std::runtime_error("ffmpeg failed: " + r.err);
  return out;
}

// The idx1 chunk of an ffmpeg file is its last.
size_t Idx1At(const std::string& bytes) {
  // Searched from the end, because the same four bytes could turn up earlier in packet data.
  const size_t at = bytes.rfind("idx1");
  if (at == std::string::npos) throw std::runtime_error("no idx1");
  return at;
}

// Sets an entry's offset far past the file.
void BreakEntry(std::string& bytes, size_t entry) {
  // Skips the 8-byte chunk header, 16 bytes for each earlier entry, then the entry's id and flags.
  // Entry 5 has its offset field at 8 + 80 + 8 = 96 bytes after "idx1".
  const size_t at = Idx1At(bytes) + 8 + entry * 16 + 8;
  bytes.replace(at, 4, Le32(0x7FFFFF00));
}

std::string OpenDml() {
  // Each frame has its own size and letter, so a mixed-up packet shows. Frame 1 has 101 bytes and
  // therefore also gets a pad byte.
  const auto frame = [](int i) { return std::string(size_t(100 + i), char('a' + i)); };
  const auto std_index = [&](int first, int64_t base, const std::vector<int64_t>& offsets) {
    std::string body = Le16(2) + std::string(1, '\0') + std::string(1, '\1') + Le32(uint32_t(offsets.size())) + "00dc" +
                       Le64(uint64_t(base)) + Le32(0);
    for (size_t i = 0; i < offsets.size(); ++i)
      body += Le32(uint32_t(offsets[i] - base)) +
              Le32(uint32_t(frame(first + int(i)).size()) | ((first + i) % 2 ? 0x80000000u : 0));
    return Chunk("ix00", body);
  };
  // Two passes: the first finds where the standard indexes lie.
  std::string file;
  // Zero in the first pass. The fields have a fixed width, so filling them in for the second pass
  // moves nothing and the positions found stay right.
  int64_t ix[2] = {0, 0};
  uint32_t ix_size[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    std::string indx = Le16(4) + std::string(1, '\0') + std::string(1, '\0') + Le32(2) + "00dc" + std::string(12, '\0');
    for (int i = 0; i < 2; ++i) indx += Le64(uint64_t(ix[i])) + Le32(ix_size[i]) + Le32(5);
    const std::string strl = List("strl", Strh("vids", "XXXX", 1, 25, 10) + Bih(64, 48, "XXXX") + Chunk("indx", indx));
    // The main header counts only the first RIFF's 5 frames; the total of 10 stands in dmlh.
    const std::string hdrl = List("hdrl", Avih(40000, 5, 1) + strl + List("odml", Chunk("dmlh", Le32(10))));
    // The first RIFF: frames 0-4 and their standard index.
    int64_t at = 12 + int64_t(hdrl.size()) + 12;
    std::string movi;
    std::vector<int64_t> data;
    for (int i = 0; i < 5; ++i) {
      // Standard indexes point at a chunk's data, so the 8-byte chunk header is added.
      data.push_back(at + 8);
      const std::string c = Chunk("00dc", frame(i));
      movi += c;
      at += int64_t(c.size());
    }
    ix[0] = at;
    const std::string first_ix = std_index(0, 0, data);
    ix_size[0] = uint32_t(first_ix.size() - 8);
    movi += first_ix;
    at += int64_t(first_ix.size());
    file = Riff("AVI ", hdrl + List("movi", movi));
    // The extension: RIFF AVIX, LIST movi, frames 5-9 with an index based on the RIFF.
    at = int64_t(file.size()) + 12 + 12;
    // Offsets in the second index count from here: frame 5's data lies at 12 + 12 + 8 = 32. The
    // first index uses base 0, so both kinds are tested.
    const int64_t base = int64_t(file.size());
    std::string movi2;
    data.clear();
    for (int i = 5; i < 10; ++i) {
      data.push_back(at + 8);
      const std::string c = Chunk("00dc", frame(i));
      movi2 += c;
      at += int64_t(c.size());
    }
    ix[1] = at;
    const std::string second_ix = std_index(5, base, data);
    ix_size[1] = uint32_t(second_ix.size() - 8);
    movi2 += second_ix;
    file += Riff("AVIX", List("movi", movi2));
  }
  return file;
}

}  // namespace

std::vector<int64_t> EmptyChunks(const std::filesystem::path& file, const std::string& id) {
  const std::string bytes = ReadBytes(file);
  const size_t idx1 = Idx1At(bytes), movi = bytes.find("movi");
  const auto le32 = [&](size_t at) {
    // The uint8_t casts keep bytes from 0x80 up from being sign-extended where char is signed.
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  std::vector<int64_t> at;
  for (size_t e = idx1 + 8; e + 16 <= bytes.size(); e += 16)
    if (bytes.compare(e, 4, id) == 0 && le32(e + 12) == 0) at.push_back(int64_t(movi + le32(e + 8) + 8));
  return at;
}

std::filesystem::path AviFixture(const std::string& name) {
  static const std::filesystem::path dir = fenwix::test::MakeTempDir("avi-fixtures");
  static std::map<std::string, std::filesystem::path> made;
  if (const auto it = made.find(name); it != made.end()) return it->second;
  const std::filesystem::path out = dir / (name + ".avi");
  if (const auto it = kMade.find(name); it != kMade.end()) {
    Make(out, it->second);
  } else if (name == "odml") {
    WriteBytes(out, OpenDml());
  } else {
    // The call to itself makes asp_mp3 if needed. Only this copy of its bytes is changed.
    std::string bytes = ReadBytes(AviFixture("asp_mp3"));
    if (name == "no_index") {
      bytes.resize(Idx1At(bytes));
    } else if (name == "bad_entry") {
      BreakEntry(bytes, 5);
    } else if (name == "bad_entries") {
      BreakEntry(bytes, 5);
      BreakEntry(bytes, 6);
    } else if (name == "cut") {
      // Keeps the first three fifths, which drops idx1 and the last packets, while the header
      // still describes the whole file.
      bytes.resize(bytes.size() * 3 / 5);
    } else {
      throw std::runtime_error("no fixture " + name);
    }
    WriteBytes(out, bytes);
  }
  // Recorded only after the file is written, so a fixture that threw is tried again at the next
  // request.
  return made[name] = out;
}

}  // namespace avitest
