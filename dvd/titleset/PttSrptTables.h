#pragma once
// The title search pointers of the video manager and the part-of-title search
// pointers of a title set.

#include "dvd/titleset/IfoPart.h"

class TVMG_PTT_SRPT_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfTitles() const { return GetBE16(0); }
  int Unknown() const { return GetBE16(2); }
  uint32_t EndAddress() const { return GetBE32(4); }
  // Titles whose entries exist in the bytes held.
  int TitlesHeld() const { return static_cast<int>(EntriesThatFit(8, 12, NumberOfTitles())); }

  int NumberOfAngles(int title) const { return GetByte(Entry(title) + 1); }
  void SetNumberOfAngles(int title, int v) { SetByte(Entry(title) + 1, static_cast<uint8_t>(v)); }
  int NumberOfChapters(int title) const { return GetBE16(Entry(title) + 2); }
  void SetNumberOfChapters(int title, int v) { SetBE16(Entry(title) + 2, static_cast<uint16_t>(v)); }
  int GetTitleSetNumber(int title) const { return GetByte(Entry(title) + 6); }
  void SetTitleSetNumber(int title, int v) { SetByte(Entry(title) + 6, static_cast<uint8_t>(v)); }
  int TitleNumberInTitleSet(int title) const { return GetByte(Entry(title) + 7); }
  void SetTitleNumberInTitleSet(int title, int v) { SetByte(Entry(title) + 7, static_cast<uint8_t>(v)); }
  uint32_t GetTitleSetStartSector(int title) const { return GetBE32(Entry(title) + 8); }
  void SetTitleSetStartSector(int title, uint32_t v) { SetBE32(Entry(title) + 8, v); }

  // N titles, one angle and one chapter each, title i in title set i + 1.
  void Allocfor(int N);

 private:
  static int64_t Entry(int title) { return 8 + 12 * int64_t{title}; }
};

class TVTS_PTT_SRPT_Table : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfTitles() const { return GetBE16(0); }
  uint32_t EndAddress() const { return GetBE32(4); }
  uint32_t TitleOffset(int title) const { return GetBE32(8 + 4 * int64_t{title}); }
  void SetTitleOffset(int title, uint32_t v) { SetBE32(8 + 4 * int64_t{title}, v); }
  // Parts of the first title, counted from the table's part list after the offsets.
  int PttProgramChain(int part) const { return GetBE16(PartEntry(part)); }
  void SetPttProgramChain(int part, int v) { SetBE16(PartEntry(part), static_cast<uint16_t>(v)); }
  int PttProgram(int part) const { return GetBE16(PartEntry(part) + 2); }
  void SetPttProgram(int part, int v) { SetBE16(PartEntry(part) + 2, static_cast<uint16_t>(v)); }

  // N titles with TTU parts in all: program chain 1, program j + 1 for part j.
  void AllocFor(int N, int TTU);

 private:
  int64_t PartEntry(int part) const { return NumberOfTitles() * 4 + 8 + 4 * int64_t{part}; }
};
