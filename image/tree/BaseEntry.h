#pragma once
// What files and folders of an image tree share: their names in the three file
// systems, their UDF unique id, their times and their ISO/Joliet directory record.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/streams/Stream.h"
#include "image/tree/CompactName.h"
#include "image/udf/UdfTypes.h"

class TBaseEntry {
 public:
  virtual ~TBaseEntry() = default;
  TBaseEntry(const TBaseEntry&) = delete;
  TBaseEntry& operator=(const TBaseEntry&) = delete;

  bool IsDirectory() const { return FIsDirectory; }
  // The long name: Joliet, UDF and the tree.
  // A copy; the view reads the name in place, valid until it changes.
  QString JolietName() const { return FJolietName.ToString(); }
  QAnyStringView JolietNameView() const { return FJolietName.View(); }
  // The identifiers that were the long name stay what they were.
  virtual void SetJolietName(const QString& v);
  // The ISO 9660 identifier, without version; a copy of the bytes kept in the entry
  // (the view reads them in place, valid until the name changes).
  QByteArray CompIsoName() const { return CompIsoNameView().toByteArray(); }
  QByteArrayView CompIsoNameView() const;
  void SetCompIsoName(QByteArrayView v);
  // The Joliet identifier (UCS-2, capped, without version) and the UDF name, each
  // distinct in its folder; set with the ISO name before the layout.
  // Nearly always the long name itself: only the others are stored.
  QString JolietIdentifier() const;
  void SetJolietIdentifier(const QString& v);
  QString UdfName() const;
  void SetUdfName(const QString& v);
  std::uint64_t Unique_ID() const { return FUnique_Id; }
  void SetUnique_ID(std::uint64_t v) { FUnique_Id = v; }

  const TOn_Media_File_Time& Time() const { return FTime; }
  TOn_Media_File_Time& Time() { return FTime; }
  std::int32_t TimeBiais() const { return FTime.Biais; }
  TDateTime UTCCreationTime() const { return FTime.Creation_time; }
  TDateTime UTCAccessTime() const { return FTime.Access_time; }
  TDateTime UTCModificationTime() const { return FTime.modification_time; }
  TDateTime UTCAttributesTime() const { return FTime.attributes_time; }

  // The record's length in the ISO (Joliet false) or Joliet directory table.
  virtual std::size_t DirectoryRecordSize(bool Joliet) const = 0;
  // Where the table position goes after this entry's record or records (a file too
  // large for one extent takes several).
  virtual std::int64_t PlaceDirectoryRecords(std::int64_t pos, bool Joliet) const;
  // Writes the record at table position pos (never across a 2048-byte block; padding
  // first when needed) and answers its length; pos advances by padding and record.
  virtual std::size_t WriteDirectoryRecord(TStream& S, bool Joliet, std::int64_t& pos) = 0;

 protected:
  explicit TBaseEntry(bool isDirectory) : FIsDirectory(isDirectory) {}

  TCompactName FJolietName;
  std::uint64_t FUnique_Id = 0;
  TOn_Media_File_Time FTime;

  // What few entries need, kept apart from the many that need none of it.
  struct TExtras {
    virtual ~TExtras() = default;
    QString JolietId, UdfName;
    QByteArray LongIsoName;  // beyond what the entry holds in place
  };
  // Made on first use, of the kind NewExtras answers.
  TExtras& Extras();
  const TExtras* ExtrasIfAny() const { return FExtras.get(); }
  virtual std::unique_ptr<TExtras> NewExtras() const { return std::make_unique<TExtras>(); }

 private:
  // ISO 9660 names have at most 31 characters (level 2): they fit in place.
  static constexpr std::size_t kIsoNameInPlace = 31;
  char FIsoName[kIsoNameInPlace] = {};
  std::uint8_t FIsoNameLength = 0;  // kIsoNameInPlace + 1: in the extras
  std::unique_ptr<TExtras> FExtras;
  bool FIsDirectory;
  bool FJolietIdIsName = false, FUdfNameIsName = false;
};
