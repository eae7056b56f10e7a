#pragma once
// One ISO 9660 volume descriptor (ECMA-119 8.4 primary, 8.5 supplementary, Joliet
// escapes in 8.5.6) held as its 2048-byte image, with typed accessors over the fields.
// Also used by the drive layer to test for an empty file system and to write one.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/streams/Stream.h"
#include "foundation/system/DateTime.h"

enum ISO_CHARSET_COMPLIANCE { ICC_IGNORE_ERRORS, ICC_CORRECT_ERRORS, ICC_FAIL_ON_ERRORS };

inline constexpr std::size_t kIsoSectorSize = 2048;
inline constexpr std::size_t kIsoRootRecordSize = 34;
using TRootDirRecord = std::array<std::uint8_t, kIsoRootRecordSize>;

// Byte positions of a primary or supplementary volume descriptor (ECMA-119 8.4).
namespace IsoVdField {
inline constexpr std::size_t Type = 0, StandardId = 1, Version = 6, Flags = 7;
inline constexpr std::size_t SystemId = 8, SystemIdLength = 32;
inline constexpr std::size_t VolumeId = 40, VolumeIdLength = 32;
inline constexpr std::size_t VolumeSpaceSize = 80;
inline constexpr std::size_t Escapes = 88, EscapesLength = 32;
inline constexpr std::size_t VolumeSetSize = 120, VolumeSequenceNumber = 124;
inline constexpr std::size_t LogicalBlockSize = 128, PathTableSize = 132;
inline constexpr std::size_t LPathTable = 140, OptLPathTable = 144;
inline constexpr std::size_t MPathTable = 148, OptMPathTable = 152;
inline constexpr std::size_t RootRecord = 156;
inline constexpr std::size_t VolumeSetId = 190, VolumeSetIdLength = 128;
inline constexpr std::size_t PublisherId = 318, DataPreparerId = 446, ApplicationId = 574;
inline constexpr std::size_t LongIdLength = 128;
inline constexpr std::size_t CopyrightFileId = 702, AbstractFileId = 739, BibliographicFileId = 776;
inline constexpr std::size_t FileIdLength = 37;
inline constexpr std::size_t CreationDate = 813, ModificationDate = 830;
inline constexpr std::size_t ExpirationDate = 847, EffectiveDate = 864, DateLength = 17;
inline constexpr std::size_t FileStructureVersion = 881;
inline constexpr std::size_t ApplicationUse = 883, End = 2048;
static_assert(RootRecord + kIsoRootRecordSize == VolumeSetId);
static_assert(EffectiveDate + DateLength == FileStructureVersion);
static_assert(End == kIsoSectorSize);
}  // namespace IsoVdField

class TIsoVD {
 public:
  // A primary descriptor: type 1, "CD001", version 1; the time bias from the system.
  TIsoVD();
  explicit TIsoVD(std::span<const std::uint8_t, kIsoSectorSize> sourceData);

  void Clear();

  // Reads one descriptor at the stream's position: true when bytes 1-5 are "CD001";
  // otherwise steps back over the bytes read. The image is cleared first either way.
  bool ReadFromStream(TStream& s);
  // Looks for descriptor aVolumeIndex (0 = the primary, then one more for every boot,
  // supplementary or partition descriptor) in the first 301 physical sectors from
  // ScanFromOffset; leaves the stream on it. False at a terminator or when not found.
  bool SearchIsoVolume(TStream& s, int aVolumeIndex);

  // Root record: length 34, flags 2, identifier 0, dated now.
  void BuildEmptyRootDirectoryRecord();

  std::span<std::uint8_t, kIsoSectorSize> pVd() { return IsoVD; }
  std::span<const std::uint8_t, kIsoSectorSize> pVd() const { return IsoVD; }
  std::span<std::uint8_t, kIsoRootRecordSize> pRoot() {
    return std::span<std::uint8_t, kIsoRootRecordSize>(IsoVD.data() + IsoVdField::RootRecord, kIsoRootRecordSize);
  }

  std::uint32_t PhysicalSectorSize() const { return FPhysicalSectorSize; }
  void SetPhysicalSectorSize(std::uint32_t v) { FPhysicalSectorSize = v; }
  std::uint32_t SectorOffset() const { return FSectorOffset; }
  std::uint32_t PhysicalSectorOffset() const { return FPhysicalSectorOffset; }
  void SetPhysicalSectorOffset(std::uint32_t v) { FPhysicalSectorOffset = v; }
  std::uint32_t ScanFromOffset() const { return FScanFromOffset; }
  void SetScanFromOffset(std::uint32_t v) { FScanFromOffset = v; }
  ISO_CHARSET_COMPLIANCE CharsetCompliance() const { return FCharsetCompliance; }
  void SetCharsetCompliance(ISO_CHARSET_COMPLIANCE v) { FCharsetCompliance = v; }

  std::uint8_t VolumeDescriptorType() const { return IsoVD[IsoVdField::Type]; }
  void SetVolumeDescriptorType(std::uint8_t v);  // also writes "CD001"
  std::uint8_t VolumeDescriptorVersion() const { return IsoVD[IsoVdField::Version]; }
  void SetVolumeDescriptorVersion(std::uint8_t v) { IsoVD[IsoVdField::Version] = v; }
  bool Boot() const { return VolumeDescriptorType() == 0; }
  void SetBoot(bool v);

  // Text fields: a-characters (A) or d-characters (D); see the .cpp for the rules.
  QString SystemIdentifier() const;
  void SetSystemIdentifier(const QString& v);
  QString VolumeIdentifier() const;
  void SetVolumeIdentifier(const QString& v);
  QString VolumeSetId() const;
  void SetVolumeSetId(const QString& v);
  QString PublisherId() const;
  void SetPublisherId(const QString& v);
  QString DataPreparerId() const;
  void SetDataPreparerId(const QString& v);
  QString ApplicationId() const;
  void SetApplicationId(const QString& v);
  QString CopyrightFileId() const;
  void SetCopyrightFileId(const QString& v);
  QString AbstractFileId() const;
  void SetAbstractFileId(const QString& v);
  QString BibliographicFileId() const;
  void SetBibliographicFileId(const QString& v);

  std::uint32_t VolumeSpaceSize() const;
  void SetVolumeSpaceSize(std::uint32_t v);
  std::uint16_t VolumeSetSize() const;
  void SetVolumeSetSize(std::uint16_t v);
  std::uint16_t VolumeSequenceNumber() const;
  void SetVolumeSequenceNumber(std::uint16_t v);
  std::uint16_t LogicalBlockSize() const;
  void SetLogicalBlockSize(std::uint16_t v);
  std::uint32_t PathTableSize() const;
  void SetPathTableSize(std::uint32_t v);
  std::uint32_t LPathTableLocation() const;
  void SetLPathTableLocation(std::uint32_t v);
  std::uint32_t OptLPathTableLocation() const;
  void SetOptLPathTableLocation(std::uint32_t v);
  std::uint32_t MPathTableLocation() const;
  void SetMPathTableLocation(std::uint32_t v);
  std::uint32_t OptMPathTableLocation() const;
  void SetOptMPathTableLocation(std::uint32_t v);
  TRootDirRecord DirRecordForRootDirectory() const;
  void SetDirRecordForRootDirectory(const TRootDirRecord& v);
  std::uint8_t FileStructureVersion() const { return IsoVD[IsoVdField::FileStructureVersion]; }
  void SetFileStructureVersion(std::uint8_t v) { IsoVD[IsoVdField::FileStructureVersion] = v; }

  // Joliet level 1-3 from the escape sequences, else 0.
  int JolietLevel() const;
  void SetJolietLevel(int level);
  bool Joliet() const { return JolietLevel() > 0; }
  void SetJoliet(bool v);

  // Dates in UTC (0 = none). Setters take local time and record FTimeBiais as the offset;
  // getters give UTC and take FTimeBiais from the date read.
  TDateTime VolCreationDateTime();
  void SetVolCreationDateTime(TDateTime localTime);
  TDateTime VolModificationDateTime();
  void SetVolModificationDateTime(TDateTime localTime);
  TDateTime VolExpirationDateTime();
  void SetVolExpirationDateTime(TDateTime localTime);
  TDateTime VolEffectiveDateTime();
  void SetVolEffectiveDateTime(TDateTime localTime);

  // Minutes east of UTC: the creation date's offset, or the modification date's when the
  // creation's is 0. Setting it changes the offset the date setters write.
  int TimeBiais() const;
  void SetTimeBiais(int minutes);

 private:
  enum class TCharRule { A, D };
  QString GetText(std::size_t at, std::size_t length) const;
  void SetText(std::size_t at, std::size_t length, TCharRule rule, bool alsoInJoliet, const QString& value);
  TDateTime GetDate(std::size_t at);
  void SetDate(std::size_t at, TDateTime localTime);

  std::array<std::uint8_t, kIsoSectorSize> IsoVD{};
  std::uint32_t FPhysicalSectorSize = kIsoSectorSize;
  std::uint32_t FSectorOffset = 0;
  std::uint32_t FPhysicalSectorOffset = 0;
  std::uint32_t FScanFromOffset = 0;
  std::int8_t FTimeBiais = 0;
  ISO_CHARSET_COMPLIANCE FCharsetCompliance = ICC_CORRECT_ERRORS;
};
