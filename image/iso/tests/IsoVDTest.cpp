/*
 * Checks TIsoVD, a volume descriptor sector with typed accessors, mostly by setting a field and
 * comparing the raw bytes behind it. The character rule in force, the Joliet level and the time
 * bias are state of the descriptor that change how later setters and getters work, so the order of
 * calls within a test matters. The last test builds small disc images and runs the stream reader
 * and the descriptor search over them, with plain and with raw sectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "image/iso/IsoVD.h"
#include "foundation/streams/tests/MemoryStream.h"
#include "platform/base/QelError.h"

namespace {

namespace F = IsoVdField;

// Takes an explicit count, so zero bytes inside a field stay in the string and take part in the
// comparison.
std::string Bytes(const TIsoVD& vd, std::size_t at, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(vd.pVd().data() + at), n);
}

TEST(IsoVD, NewDescriptorIsAnEmptyPrimary) {
  TIsoVD vd;
  EXPECT_EQ(1, vd.VolumeDescriptorType());
  EXPECT_EQ("CD001", Bytes(vd, 1, 5));
  EXPECT_EQ(1, vd.VolumeDescriptorVersion());
  EXPECT_EQ(2048u, vd.PhysicalSectorSize());
  EXPECT_EQ(ICC_CORRECT_ERRORS, vd.CharsetCompliance());
  EXPECT_FALSE(vd.Boot());
  // Clearing the boot state of a descriptor that is not a boot record leaves its type alone.
  vd.SetBoot(false);
  EXPECT_EQ(1, vd.VolumeDescriptorType());
  vd.SetBoot(true);
  EXPECT_EQ(0, vd.VolumeDescriptorType());
}

TEST(IsoVD, TextFieldsFollowTheCharacterRules) {
  TIsoVD vd;
  vd.SetVolumeIdentifier("my disc");
  EXPECT_EQ("MY DISC" + std::string(25, ' '), Bytes(vd, F::VolumeId, 32));
  EXPECT_EQ(QString("MY DISC").leftJustified(32), vd.VolumeIdentifier());

  // An accented letter is not an a- or d-character: it keeps its base letter.
  vd.SetSystemIdentifier(QString::fromUtf8("caf\u00e9!"));
  EXPECT_EQ("CAFE!" + std::string(27, ' '), Bytes(vd, F::SystemId, 32));
  vd.SetVolumeIdentifier(QString::fromUtf8("Fotos \u00e9t\u00e9 2026 \u00c9"));
  // The 16 characters of the corrected name are followed by 16 blanks to fill the 32-byte field;
  // blanks within the name stay.
  EXPECT_EQ("FOTOS ETE 2026 E" + std::string(16, ' '), Bytes(vd, F::VolumeId, 32));

  vd.SetCharsetCompliance(ICC_FAIL_ON_ERRORS);
  vd.SetVolumeIdentifier(QString(QChar(0x0141)) + "x");  // low byte 'A' passes
  try {
    vd.SetVolumeIdentifier("AB#C");
    FAIL() << "no exception";
  } catch (const EQelBadInput& e) {
    // The position in the message counts from 1, so the third character is position 3.
    EXPECT_STREQ("ISO rule : char at position 3 (#) in \"AB#C\" is not in the D-CHAR", e.what());
  }
  // The field still holds the value set before the refused one: U+0141 has no Latin-1 byte and was
  // stored as a question mark, and the x was raised to upper case.
  EXPECT_EQ("?X", Bytes(vd, F::VolumeId, 2)) << "a refused value leaves the field alone";
  vd.SetApplicationId("with blanks");  // blanks are a-characters, padding is never checked

  vd.SetCharsetCompliance(ICC_IGNORE_ERRORS);
  vd.SetAbstractFileId(QString::fromUtf8("caf\u00e9"));
  // With errors ignored the case is kept and the accented letter is stored as its Latin-1 byte.
  EXPECT_EQ("caf\xE9" + std::string(33, ' '), Bytes(vd, F::AbstractFileId, 37));
  EXPECT_EQ(QString::fromUtf8("caf\u00e9").leftJustified(37), vd.AbstractFileId());

  vd.SetCopyrightFileId("");
  EXPECT_EQ(std::string(37, ' '), Bytes(vd, F::CopyrightFileId, 37));
  vd.SetVolumeSetId(QString(200, 'X'));
  EXPECT_EQ(std::string(128, 'X'), Bytes(vd, F::VolumeSetId, 128));
  // 200 characters are cut to the field's 128, and the first byte of the next field must still be
  // zero.
  EXPECT_EQ(0, vd.pVd()[F::VolumeSetId + 128]);
}

TEST(IsoVD, JolietFieldsAreUtf16BigEndian) {
  TIsoVD vd;
  vd.SetVolumeDescriptorType(2);
  vd.SetJoliet(true);
  // Turning Joliet on without a level picks level 3.
  EXPECT_EQ(3, vd.JolietLevel());
  vd.SetJolietLevel(1);
  vd.SetJoliet(true);
  EXPECT_EQ(1, vd.JolietLevel()) << "a set level stays";
  vd.SetJolietLevel(2);
  EXPECT_EQ("\x25\x2F\x43", Bytes(vd, F::Escapes, 3));

  // The field has 37 bytes, so 18 two-byte characters fill 36 and one byte is left over. The
  // marker shows whether a setter touches it.
  vd.pVd()[F::CopyrightFileId + 36] = 0xAB;
  vd.SetCopyrightFileId(QString::fromUtf8("d\u00e9j\u00e0"));
  // The length is given because the literal starts with a zero byte and would otherwise end there.
  EXPECT_EQ(std::string("\0d\0\xE9\0j\0\xE0\0 ", 10), Bytes(vd, F::CopyrightFileId, 10));
  EXPECT_EQ(std::string("\0 ", 2), Bytes(vd, F::CopyrightFileId + 34, 2));
  EXPECT_EQ(0xAB, vd.pVd()[F::CopyrightFileId + 36]) << "18 characters, the odd byte kept";
  EXPECT_EQ(QString::fromUtf8("d\u00e9j\u00e0").leftJustified(18), vd.CopyrightFileId());

  vd.SetPublisherId("small");  // converted even in a Joliet descriptor, to 64 characters
  EXPECT_EQ(QString("SMALL").leftJustified(64), vd.PublisherId());

  // A level outside 1 to 3 wipes the escape sequences, and with them the descriptor stops being
  // Joliet.
  vd.SetJolietLevel(4);
  EXPECT_EQ(std::string(32, '\0'), Bytes(vd, F::Escapes, 32));
  EXPECT_FALSE(vd.Joliet());
}

TEST(IsoVD, NumbersAreWrittenInBothByteOrders) {
  TIsoVD vd;
  vd.SetVolumeSpaceSize(0x01020304);
  // The little-endian copy comes first, the big-endian one right behind it.
  EXPECT_EQ(std::string("\x04\x03\x02\x01\x01\x02\x03\x04"), Bytes(vd, F::VolumeSpaceSize, 8));
  vd.SetLogicalBlockSize(2048);
  EXPECT_EQ(std::string("\x00\x08\x08\x00", 4), Bytes(vd, F::LogicalBlockSize, 4));
  vd.SetMPathTableLocation(0x11223344);
  // Path table locations exist in one byte order each: big-endian for the M table, little-endian
  // for the L table.
  EXPECT_EQ(std::string("\x11\x22\x33\x44"), Bytes(vd, F::MPathTable, 4));
  EXPECT_EQ(0x11223344u, vd.MPathTableLocation());
  vd.SetLPathTableLocation(0x11223344);
  EXPECT_EQ(std::string("\x44\x33\x22\x11"), Bytes(vd, F::LPathTable, 4));
}

TEST(IsoVD, DatesRoundTripThroughUtc) {
  TIsoVD vd;
  vd.SetTimeBiais(120);
  const TDateTime local = EncodeDateTime(2024, 2, 29, 13, 45, 30);
  // The setter takes local time and stores its digits as they are, with the bias as quarter hours
  // behind them (120 / 15 = 8). The getter subtracts the bias, so 13:45:30 comes back as 11:45:30.
  vd.SetVolCreationDateTime(local);
  EXPECT_EQ("2024022913453000", Bytes(vd, F::CreationDate, 16));
  EXPECT_EQ(8, vd.pVd()[F::CreationDate + 16]);
  EXPECT_NEAR(EncodeDateTime(2024, 2, 29, 11, 45, 30), vd.VolCreationDateTime(), 1e-8);

  vd.SetVolExpirationDateTime(0);
  EXPECT_EQ(std::string(16, '0'), Bytes(vd, F::ExpirationDate, 16));
  EXPECT_EQ(0, vd.VolExpirationDateTime());

  // Invalid dates read as 0.
  for (const char* digits : {"2023023012000000", "0000010112000000", "2023130112000000", "30010101000000 0"}) {
    // Writes the digits past the setter: 30 February, year 0, month 13, and a blank among the
    // hundredths.
    std::memcpy(vd.pVd().data() + F::EffectiveDate, digits, 16);
    EXPECT_EQ(0, vd.VolEffectiveDateTime()) << digits;
  }

  TIsoVD other;
  other.SetTimeBiais(60);
  other.SetVolModificationDateTime(local);
  // Clearing the creation date after setting the other one leaves the modification date as the one
  // that still carries an offset.
  other.SetVolCreationDateTime(0);
  EXPECT_EQ(60, other.TimeBiais()) << "falls back to the modification date's offset";
}

TEST(IsoVD, EmptyRootRecord) {
  TIsoVD vd;
  vd.BuildEmptyRootDirectoryRecord();
  const TRootDirRecord r = vd.DirRecordForRootDirectory();
  EXPECT_EQ(34, r[0]);
  EXPECT_EQ(2, r[25]);
  EXPECT_EQ(1, r[32]);
  EXPECT_EQ(0, r[33]);
  EXPECT_GE(r[18], 124) << "year since 1900";
  // These are the first bytes of the extent, the data length and the volume sequence number, which
  // stay zero until the real root is known.
  for (int i : {2, 10, 28}) EXPECT_EQ(0, r[i]);
}

// Builds an image whose descriptors start at sector 16, one per sector; headerBytes shifts them to
// where the user data of a raw sector begins. 22 sectors leave one blank sector after the fifth
// descriptor.
std::vector<std::uint8_t> DescriptorSet(std::size_t sectorSize, std::size_t headerBytes) {
  std::vector<std::uint8_t> image(sectorSize * 22, 0);
  const std::uint8_t types[] = {1, 0, 2, 3, 255};
  for (std::size_t i = 0; i < std::size(types); ++i) {
    std::uint8_t* at = image.data() + (16 + i) * sectorSize + headerBytes;
    at[0] = types[i];
    std::copy_n("CD001", 5, at + 1);
    // Byte 6 is the descriptor version, so VolumeDescriptorVersion() gives the marker back.
    at[6] = static_cast<std::uint8_t>(i);  // marks which one was read
  }
  return image;
}

TEST(IsoVD, ReadsAndSearchesDescriptors) {
  TTestMemoryStream s(DescriptorSet(2048, 0));
  TIsoVD vd;
  s.SetPosition(int64_t{16} * 2048);
  EXPECT_TRUE(vd.ReadFromStream(s));
  EXPECT_EQ(1, vd.VolumeDescriptorType());
  s.SetPosition(3);
  EXPECT_FALSE(vd.ReadFromStream(s));
  EXPECT_EQ(3, s.GetPosition()) << "steps back over the head";
  // The failed read also leaves no standard identifier in the descriptor.
  EXPECT_EQ(0, vd.pVd()[1]);

  vd.SetScanFromOffset(16 * 2048);
  struct Case {
    int index;
    bool found;
    int marker;
  };
  // The primary is 0; boot, supplementary and partition descriptors count one each.
  for (const Case c : {Case{0, true, 0}, Case{1, true, 1}, Case{2, true, 2}, Case{3, true, 3}, Case{4, false, 0}}) {
    // Index 4 would have to be the terminator of type 255, which is not counted, so the search
    // fails there.
    EXPECT_EQ(c.found, vd.SearchIsoVolume(s, c.index)) << c.index;
    if (c.found) {
      // The search leaves the stream at the descriptor it found, so the read needs no seek in
      // between.
      ASSERT_TRUE(vd.ReadFromStream(s));
      EXPECT_EQ(c.marker, vd.VolumeDescriptorVersion());
    }
  }

  TTestMemoryStream raw(DescriptorSet(2352, 16));
  TIsoVD rawVd;
  rawVd.SetPhysicalSectorSize(2352);
  rawVd.SetScanFromOffset(16 * 2352);
  ASSERT_TRUE(rawVd.SearchIsoVolume(raw, 2));
  EXPECT_EQ(16u, rawVd.SectorOffset());
  // Index 2 is the third descriptor, in sector 18, and its data starts after the 16 header bytes:
  // 18 * 2352 + 16 = 42352.
  EXPECT_EQ(18 * 2352 + 16, raw.GetPosition());

  TTestMemoryStream empty;
  EXPECT_FALSE(vd.SearchIsoVolume(empty, 0));
}

}  // namespace
