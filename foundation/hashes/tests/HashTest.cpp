// Digests checked against the vectors published by the algorithms' authors.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hashes/HashHaval.h"
#include "foundation/hashes/HashRMD.h"
#include "platform/base/QelError.h"

namespace {

const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz";
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// This is 15625 blocks of 64 bytes exactly, so for RIPEMD the padding fills a block of its own.
const std::string kMillionA(1000000, 'a');

// One expected result: the size passed to SetHashSize, the input, and the digest as lower-case
// hex, the form Digest returns.
struct Vector {
  int bits;
  std::string message;
  std::string digest;
};

std::string Lower(std::string s) {
  // The cast to unsigned char is required because std::tolower is undefined for negative values
  // other than EOF, which a signed char could hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Sets the size before hashing, since the size decides how blocks are compressed. Lower-casing the
// result makes the comparison with the tables independent of the case ComputeHash uses.
std::string Digest(Thash& hash, int bits, const std::string& message) {
  hash.SetHashSize(bits);
  return Lower(hash.ComputeHash(message));
}

TEST(HashRMD, PublishedVectors) {
  // The lengths cover the padding cases: 56 and 62 bytes leave no room for the length and need a
  // second block, while 80 bytes give one full block and 16 left over.
  const std::vector<Vector> vectors = {
      {128, "", "cdf26213a150dc3ecb610f18f6b38b46"},
      {128, "a", "86be7afa339d0fc7cfc785e72f578d33"},
      {128, "abc", "c14a12199c66e4ba84636b0f69144c77"},
      {128, "message digest", "9e327b3d6e523062afc1132d7df9d1b8"},
      {128, kAlphabet, "fd2aa607f71dc8f510714922b371834e"},
      {128, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "a1aa0689d0fafa2ddc22e88b49133a06"},
      {128, kAlnum, "d1e959eb179c911faea4624c60c5c702"},
      {128, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "3f45ef194732c2dbb2c4a2c769795fa3"},
      {128, kMillionA, "4a7f5723f954eba1216c9d8f6320431f"},
      {160, "", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
      {160, "a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
      {160, "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
      {160, "message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
      {160, kAlphabet, "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
      {160, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
      {160, kAlnum, "b0e20b6e3116640286ed3a87a5713079b21f5189"},
      {160, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
      {160, kMillionA, "52783243c1697bdbe16d37f97f68f08325dc1528"},
  };
  // One object serves all rows, so the test also fails if state from one message, or from the
  // 128-bit variant, leaks into the next.
  THash_RMD hash;
  for (const Vector& v : vectors) {
    // Cutting the message to 20 characters keeps the failure text readable for the
    // million-character row.
    EXPECT_EQ(Digest(hash, v.bits, v.message), v.digest) << v.bits << " bits, \"" << v.message.substr(0, 20) << "\"";
  }
}

// The authors' certification strings for five passes at every output size.
TEST(HashHaval, PublishedVectorsFivePasses) {
  // The longest message here has 62 bytes, less than one 128-byte HAVAL block. Input of several
  // blocks is covered by PiecesEqualOneCall.
  const std::vector<Vector> vectors = {
      {128, "", "184b8482a0c050dca54b59c7f05bf5dd"},
      {128, "a", "f23fbe704be8494bfa7a7fb4f8ab09e5"},
      {128, "HAVAL", "c97990f4fcc8fba76af935c405995355"},
      {128, "0123456789", "466fdcd81c3477cac6a31ffa1c999ca8"},
      {128, kAlphabet, "0efff71d7d14344cba1f4b25f924a693"},
      {128, kAlnum, "4b27d04ddb516bdcdfeb96eb8c7c8e90"},
      {160, "", "255158cfc1eed1a7be7c55ddd64d9790415b933b"},
      {160, "a", "f5147df7abc5e3c81b031268927c2b5761b5a2b5"},
      {160, "HAVAL", "7730ca184cea2272e88571a7d533e035f33b1096"},
      {160, "0123456789", "41cc7c1267e88cef0bb93697d0b6c8afe59061e6"},
      {160, kAlphabet, "917836a9d27eed42d406f6002e7d11a0f87c404c"},
      {160, kAlnum, "6ddbde98ea1c4f8c7f360fb9163c7c952680aa70"},
      {192, "", "4839d0626f95935e17ee2fc4509387bbe2cc46cb382ffe85"},
      {192, "a", "5ffa3b3548a6e2cfc06b7908ceb5263595df67cf9c4b9341"},
      {192, "HAVAL", "794a896d1780b76e2767cc4011bad8885d5ce6bd835a71b8"},
      {192, "0123456789", "a0b635746e6cffffd4b4a503620fef1040c6c0c5c326476e"},
      {192, kAlphabet, "85f1f1c0eca04330cf2de5c8c83cf85a611b696f793284de"},
      {192, kAlnum, "d651c8ac45c9050810d9fd64fc919909900c4664be0336d0"},
      {224, "", "4a0513c032754f5582a758d35917ac9adf3854219b39e3ac77d1837e"},
      {224, "a", "67b3cb8d4068e3641fa4f156e03b52978b421947328bfb9168c7655d"},
      {224, "HAVAL", "9d7ae77b8c5c8c1c0ba854ebe3b2673c4163cfd304ad7cd527ce0c82"},
      {224, "0123456789", "59836d19269135bc815f37b2aeb15f894b5435f2c698d57716760f2b"},
      {224, kAlphabet, "1b360acff7806502b5d40c71d237cc0c40343d2000ae2f65cf487c94"},
      {224, kAlnum, "180aed7f988266016719f60148ba2c9b4f5ec3b9758960fc735df274"},
      {256, "", "be417bb4dd5cfb76c7126f4f8eeb1553a449039307b1a3cd451dbfdc0fbbe330"},
      {256, "a", "de8fd5ee72a5e4265af0a756f4e1a1f65c9b2b2f47cf17ecf0d1b88679a3e22f"},
      {256, "abc", "976cd6254c337969e5913b158392a2921af16fca51f5601d486e0a9de01156e7"},
      {256, "HAVAL", "153d2c81cd3c24249ab7cd476934287af845af37f53f51f5c7e2be99ba28443f"},
      {256, "0123456789", "357e2032774abbf5f04d5f1dec665112ea03b23e6e00425d0df75ea155813126"},
      {256, kAlphabet, "c9c7d8afa159fd9e965cb83ff5ee6f58aeda352c0eff005548153a61551c38ee"},
      {256, kAlnum, "b45cb6e62f2b1320e4f8f1b0b273d45add47c321fd23999dcf403ac37636d963"},
  };
  THash_haval hash;
  for (const Vector& v : vectors) {
    EXPECT_EQ(Digest(hash, v.bits, v.message), v.digest) << v.bits << " bits, \"" << v.message << "\"";
  }
}

// Pieces that end exactly at block boundaries, just before and after them, and single
// bytes all give the digest of one call, for every size of both algorithms.
TEST(Hash, PiecesEqualOneCall) {
  std::string data(1000, '\0');
  // The factor 37 is odd, so 256 consecutive bytes take 256 different values before the pattern
  // repeats. Neighbouring blocks therefore differ, and losing or swapping one changes the data.
  // For example, i = 7 gives 270, stored as 14.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 37 + 11);
  // Each row must add up to 1000, the size of data. The rows include an empty piece, a block
  // completed by a single byte (63 + 1), and pieces that stop shortly before a block is full (118
  // + 10 = 128, 55 + 1 + 8 = 64).
  const std::vector<std::vector<std::size_t>> splits = {{64, 64, 128, 744}, {128, 128, 744}, {63, 1, 65, 127, 744},
                                                        {0, 118, 10, 872},  {55, 1, 8, 936}, {1000}};
  std::vector<std::unique_ptr<Thash>> hashes;
  // emplace_back returns the new element, so the size can be set in the same statement. Each
  // object keeps that size through the later Init calls.
  for (int bits : {128, 160}) hashes.emplace_back(std::make_unique<THash_RMD>())->SetHashSize(bits);
  for (int bits : {128, 160, 192, 224, 256}) hashes.emplace_back(std::make_unique<THash_haval>())->SetHashSize(bits);
  for (auto& hash : hashes) {
    // The reference digest comes from the same object in one call, so this test checks consistency
    // between ways of feeding; the published vectors check the values.
    const std::string whole = hash->ComputeHash(data);
    for (const auto& split : splits) {
      // DigestString finishes the hash, so each round has to start with Init, or the next Update
      // would raise an error.
      hash->Init();
      std::size_t at = 0;
      for (std::size_t n : split) {
        hash->Update(data.data() + at, n);
        at += n;
      }
      EXPECT_EQ(hash->DigestString(), whole) << hash->HashSize() << " bits, first piece " << split.front();
    }
    hash->Init();
    // Feeding single bytes passes through every possible fill level of the buffer.
    for (char c : data) hash->Update(&c, 1);
    EXPECT_EQ(hash->DigestString(), whole) << hash->HashSize() << " bits, byte by byte";
  }
}

TEST(Hash, SetHashSizeRoundsToSupportedSizes) {
  THash_haval haval;
  THash_RMD rmd;
  EXPECT_EQ(haval.HashSize(), 256);
  EXPECT_EQ(rmd.HashSize(), 160);
  // The pairs sit on both sides of the limits: 128 stays while 129 already moves up to 160. Sizes
  // round up rather than to the nearest, as 161 giving 192 shows, and values beyond the largest
  // size are capped.
  const std::vector<std::pair<int, int>> havalSizes = {{1, 128},   {128, 128}, {129, 160}, {161, 192},
                                                       {200, 224}, {224, 224}, {225, 256}, {1000, 256}};
  for (auto [in, out] : havalSizes) {
    haval.SetHashSize(in);
    EXPECT_EQ(haval.HashSize(), out) << in;
  }
  // RIPEMD has only two sizes, so everything above 128 gives 160, even 512.
  for (auto [in, out] : std::vector<std::pair<int, int>>{{1, 128}, {128, 128}, {129, 160}, {512, 160}}) {
    rmd.SetHashSize(in);
    EXPECT_EQ(rmd.HashSize(), out) << in;
  }
  EXPECT_EQ(haval.HashID(), HID_HAVAL);
  EXPECT_EQ(rmd.HashID(), HID_RIPEMD);
}

// The drive layer's use: size set after creation, Final into a 16-byte digest.
TEST(HashRMD, FinalWritesLittleEndianChainingWords) {
  THash_RMD rmd;
  EXPECT_TRUE(rmd.Initialized());
  rmd.SetHashSize(128);
  // The size is changed on an object that is already initialised, and Init then starts the message
  // with the new size in force.
  rmd.Init();
  rmd.UpdateStr("abc");
  uint8_t digest[16] = {};
  rmd.Final(digest);
  EXPECT_FALSE(rmd.Initialized());
  // The first and last bytes of the published 128-bit digest of "abc", c14a...4c77. They would
  // differ if the chaining words were written high byte first.
  EXPECT_EQ(digest[0], 0xC1);
  EXPECT_EQ(digest[15], 0x77);
  uint8_t small[8];
  // Final has left the object uninitialised. Without this Init the exception expected below could
  // come from that state instead of from the 8-byte buffer, which is too short for 16 bytes.
  rmd.Init();
  EXPECT_THROW(rmd.Final(small), EQelError);
}

TEST(Hash, IsCorrectHash) {
  THash_RMD rmd;
  // Accepted forms are upper case, lower case and a leading "$". The rejected ones are a digest
  // one digit short, one with a wrong first digit, and an empty text.
  EXPECT_TRUE(rmd.IsCorrectHash("abc", "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"));
  EXPECT_TRUE(rmd.IsCorrectHash("abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"));
  EXPECT_TRUE(rmd.IsCorrectHash("abc", "$8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"));
  EXPECT_FALSE(rmd.IsCorrectHash("abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bf"));
  EXPECT_FALSE(rmd.IsCorrectHash("abc", "9eb208f7e05d987a9b044a8e98c6b087f15a0bfc"));
  EXPECT_FALSE(rmd.IsCorrectHash("abc", ""));
  THash_haval haval;
  haval.SetHashSize(128);
  // Uses the overload with pointer and length, and combines the "$" prefix with mixed case in one
  // digest.
  EXPECT_TRUE(haval.IsCorrectHash("HAVAL", 5, "$c97990F4FCC8FBA76AF935C405995355"));
}

TEST(Hash, UseAfterFinishRaisesNotInitialized) {
  THash_RMD rmd;
  THash_haval haval;
  // The message starts with the algorithm's name, so each object is paired with its own text.
  const std::vector<std::pair<Thash*, std::string>> cases = {{&rmd, "RipeMD : not initialized"},
                                                             {&haval, "Haval : not initialized"}};
  for (auto& [hash, message] : cases) {
    // The first call works without any data, because the constructors initialise the object. It
    // also finishes the hash, which sets up the error expected next.
    EXPECT_FALSE(hash->DigestString().empty());
    try {
      hash->DigestString();
      // ADD_FAILURE records the failure and carries on, so the remaining checks and the second
      // algorithm still run.
      ADD_FAILURE() << message << " not raised";
    } catch (const EQelError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_THROW(hash->UpdateStr("x"), EQelError);
    // Burn does not make the object usable again: feeding data afterwards still raises the error.
    hash->Burn();
    EXPECT_THROW(hash->Update("x", 1), EQelError);
  }
}

}  // namespace
