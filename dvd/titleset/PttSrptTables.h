#pragma once
// The title search pointers of the video manager and the part-of-title search
// pointers of a title set.

#include "dvd/titleset/IfoPart.h"

// The title search pointer table of the video manager (TT_SRPT): the common header,
// then one 12-byte entry per title.
namespace TtSrptField {
inline constexpr int64_t NumberOfTitles = IfoTableField::Count, Unknown = 2, EndAddress = IfoTableField::EndAddress;
inline constexpr int64_t Entries = IfoTableField::Entries, EntrySize = 12;
// Fields of an entry.
inline constexpr int64_t Angles = 1, Chapters = 2, TitleSetNumber = 6, TitleNumber = 7, StartSector = 8;
static_assert(StartSector + 4 == EntrySize);
}  // namespace TtSrptField

// The part-of-title search pointer table of a title set (VTS_PTT_SRPT): the common
// header, a 4-byte offset per title, then 4-byte part entries (program chain, program).
namespace VtsPttSrptField {
inline constexpr int64_t NumberOfTitles = IfoTableField::Count, EndAddress = IfoTableField::EndAddress;
inline constexpr int64_t TitleOffsets = IfoTableField::Entries, TitleOffsetSize = 4;
inline constexpr int64_t PartPgcn = 0, PartPgn = 2, PartSize = 4;
static_assert(PartPgn + 2 == PartSize);
}  // namespace VtsPttSrptField

class TVMG_PTT_SRPT_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfTitles() const { return GetBE16(TtSrptField::NumberOfTitles); }
  int Unknown() const { return GetBE16(TtSrptField::Unknown); }
  uint32_t EndAddress() const { return GetBE32(TtSrptField::EndAddress); }
  // Titles whose entries exist in the bytes held.
  int TitlesHeld() const {
    return static_cast<int>(EntriesThatFit(TtSrptField::Entries, TtSrptField::EntrySize, NumberOfTitles()));
  }

  int NumberOfAngles(int title) const { return GetByte(Entry(title) + TtSrptField::Angles); }
  void SetNumberOfAngles(int title, int v) { SetByte(Entry(title) + TtSrptField::Angles, static_cast<uint8_t>(v)); }
  int NumberOfChapters(int title) const { return GetBE16(Entry(title) + TtSrptField::Chapters); }
  void SetNumberOfChapters(int title, int v) {
    SetBE16(Entry(title) + TtSrptField::Chapters, static_cast<uint16_t>(v));
  }
  int GetTitleSetNumber(int title) const { return GetByte(Entry(title) + TtSrptField::TitleSetNumber); }
  void SetTitleSetNumber(int title, int v) {
    SetByte(Entry(title) + TtSrptField::TitleSetNumber, static_cast<uint8_t>(v));
  }
  int TitleNumberInTitleSet(int title) const { return GetByte(Entry(title) + TtSrptField::TitleNumber); }
  void SetTitleNumberInTitleSet(int title, int v) {
    SetByte(Entry(title) + TtSrptField::TitleNumber, static_cast<uint8_t>(v));
  }
  uint32_t GetTitleSetStartSector(int title) const { return GetBE32(Entry(title) + TtSrptField::StartSector); }
  void SetTitleSetStartSector(int title, uint32_t v) { SetBE32(Entry(title) + TtSrptField::StartSector, v); }

  // N titles, one angle and one chapter each, title i in title set i + 1.
  void Allocfor(int N);

 private:
  static int64_t Entry(int title) { return TtSrptField::Entries + TtSrptField::EntrySize * title; }
};

class TVTS_PTT_SRPT_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfTitles() const { return GetBE16(VtsPttSrptField::NumberOfTitles); }
  uint32_t EndAddress() const { return GetBE32(VtsPttSrptField::EndAddress); }
  uint32_t TitleOffset(int title) const { return GetBE32(TitleOffsetAt(title)); }
  void SetTitleOffset(int title, uint32_t v) { SetBE32(TitleOffsetAt(title), v); }
  // Parts of the first title, counted from the table's part list after the offsets.
  int PttProgramChain(int part) const { return GetBE16(PartEntry(part) + VtsPttSrptField::PartPgcn); }
  void SetPttProgramChain(int part, int v) {
    SetBE16(PartEntry(part) + VtsPttSrptField::PartPgcn, static_cast<uint16_t>(v));
  }
  int PttProgram(int part) const { return GetBE16(PartEntry(part) + VtsPttSrptField::PartPgn); }
  void SetPttProgram(int part, int v) { SetBE16(PartEntry(part) + VtsPttSrptField::PartPgn, static_cast<uint16_t>(v)); }

  // N titles with TTU parts in all: program chain 1, program j + 1 for part j.
  void AllocFor(int N, int TTU);

 private:
  static int64_t TitleOffsetAt(int title) {
    return VtsPttSrptField::TitleOffsets + VtsPttSrptField::TitleOffsetSize * title;
  }
  int64_t PartEntry(int part) const { return TitleOffsetAt(NumberOfTitles()) + VtsPttSrptField::PartSize * part; }
};
