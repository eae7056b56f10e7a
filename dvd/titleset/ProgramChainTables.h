#pragma once
// The program chain tables: the menu unit table of a domain (language units, each a
// list of program chains) and the title program chain table of a title set. Each owns
// one TPGC_Table view per program chain it lists.

#include <memory>
#include <span>
#include <vector>

#include "dvd/titleset/PgcTable.h"

// A program chain information table (PGCIT: the title chains of a title set, or the
// chains of one menu language unit): the common header, then an 8-byte search pointer
// per chain (category, the chain's first byte counted from the table's).
namespace PgcitField {
inline constexpr int64_t NumberOfPgcs = IfoTableField::Count, EndAddress = IfoTableField::EndAddress;
inline constexpr int64_t Srps = IfoTableField::Entries, SrpSize = 8;
inline constexpr int64_t SrpCategory = 0, SrpStartByte = 4;
static_assert(SrpStartByte + 4 == SrpSize);
}  // namespace PgcitField

// The menu program chain unit table (VMGM_PGCI_UT, VTSM_PGCI_UT): the common header,
// then an 8-byte entry per language unit (language code, flags, the unit's PGCIT
// counted from the table's first byte).
namespace PgciUtField {
inline constexpr int64_t NumberOfUnits = IfoTableField::Count, EndAddress = IfoTableField::EndAddress;
inline constexpr int64_t Units = IfoTableField::Entries, UnitSize = 8;
inline constexpr int64_t UnitLanguage = 0, UnitFlags = 3, UnitOffset = 4;
static_assert(UnitOffset + 4 == UnitSize);
}  // namespace PgciUtField

class TProgramChainList : public TIfoPart {
 public:
  using TIfoPart::TIfoPart;
  int PGC_Tables_Count() const { return static_cast<int>(FPgcs.size()); }
  TPGC_Table* PGC_Table(int i) const { return FPgcs[static_cast<std::size_t>(i)].get(); }

 protected:
  // A chain over byte Offset of Store, with the given parent, appended to the list.
  TPGC_Table& AppendPgc(TIfoPart* parent, TIfoPart* store, int64_t offset);
  void ClearPgcs() { FPgcs.clear(); }
  // Stores EndAddress = size - 1 when it claims more, and the size rounded to a sector.
  void CorrectEndAndSize(int64_t size);
  // Byte of search pointer i in a PGCIT.
  static constexpr int64_t Srp(int64_t i) { return PgcitField::Srps + PgcitField::SrpSize * i; }

 private:
  std::vector<std::unique_ptr<TPGC_Table>> FPgcs;
};

class TMenu_Program_Chain_Table : public TProgramChainList {
 public:
  using TProgramChainList::TProgramChainList;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfLanguageUnits() const { return GetBE16(PgciUtField::NumberOfUnits); }
  uint32_t EndAddress() const { return GetBE32(PgciUtField::EndAddress); }
  void SetUnitLanguage(int unit, const QString& code) {
    SetLanguageCode(UnitEntry(unit) + PgciUtField::UnitLanguage, code);
  }
  int UnitFlags(int unit) const { return GetByte(UnitEntry(unit) + PgciUtField::UnitFlags); }
  void SetUnitFlags(int unit, int v) { SetByte(UnitEntry(unit) + PgciUtField::UnitFlags, static_cast<uint8_t>(v)); }
  uint32_t GetUnitOffset(int unit) const { return GetBE32(UnitEntry(unit) + PgciUtField::UnitOffset); }
  void SetUnitOffset(int unit, uint32_t v) { SetBE32(UnitEntry(unit) + PgciUtField::UnitOffset, v); }
  int GetUnitPgcCount(int unit) const { return GetBE16(UnitPgcit(unit) + PgcitField::NumberOfPgcs); }
  void SetUnitPgcCount(int unit, int v) {
    SetBE16(UnitPgcit(unit) + PgcitField::NumberOfPgcs, static_cast<uint16_t>(v));
  }
  void SetUnitEndAddress(int unit, uint32_t v) { SetBE32(UnitPgcit(unit) + PgcitField::EndAddress, v); }
  void SetUnitPgcCategory(int unit, int pgc, int v) {
    SetByte(UnitPgcit(unit) + Srp(pgc) + PgcitField::SrpCategory, static_cast<uint8_t>(v));
  }
  uint32_t GetUnitPgcStartByte(int unit, int pgc) const {
    return GetBE32(UnitPgcit(unit) + Srp(pgc) + PgcitField::SrpStartByte);
  }
  void SetUnitPgcStartByte(int unit, int pgc, uint32_t v) {
    SetBE32(UnitPgcit(unit) + Srp(pgc) + PgcitField::SrpStartByte, v);
  }

  // NLU language units ("en", flags 0x80) of PgcsPerUnit[u] chains; Programs, Cells and
  // Commands give one value per chain across all units. Missing values count 0.
  void AllocFor(int NLU, std::span<const uint8_t> PgcsPerUnit, std::span<const uint8_t> Programs,
                std::span<const uint8_t> Cells, std::span<const uint8_t> Commands);

 private:
  static constexpr int64_t UnitEntry(int64_t unit) { return PgciUtField::Units + PgciUtField::UnitSize * unit; }
  int64_t UnitPgcit(int unit) const { return GetUnitOffset(unit); }
};

class TTitle_Program_Chain_Table : public TProgramChainList {
 public:
  using TProgramChainList::TProgramChainList;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfProgramChains() const { return GetBE16(PgcitField::NumberOfPgcs); }
  uint32_t EndAddress() const { return GetBE32(PgcitField::EndAddress); }
  uint32_t PgcCategory(int i) const { return GetBE32(Srp(i) + PgcitField::SrpCategory); }
  void SetPgcCategory(int i, uint32_t v) { SetBE32(Srp(i) + PgcitField::SrpCategory, v); }
  uint32_t GetPgcStartByte(int i) const { return GetBE32(Srp(i) + PgcitField::SrpStartByte); }
  void SetPgcStartByte(int i, uint32_t v) { SetBE32(Srp(i) + PgcitField::SrpStartByte, v); }

  // One chain of one program and one cell; NPgm (at least 1) sizes the table.
  void AllocFor(int NPgm);
  // N chains; Programs, Cells and Commands give one value per chain (missing values 0).
  void AllocFor(int N, std::span<const uint8_t> Programs, std::span<const uint8_t> Cells,
                std::span<const uint8_t> Commands);
};
