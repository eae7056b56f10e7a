#pragma once
// The program chain tables: the menu unit table of a domain (language units, each a
// list of program chains) and the title program chain table of a title set. Each owns
// one TPGC_Table view per program chain it lists.

#include <memory>
#include <span>
#include <vector>

#include "dvd/titleset/PgcTable.h"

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

 private:
  std::vector<std::unique_ptr<TPGC_Table>> FPgcs;
};

class TMenu_Program_Chain_Table : public TProgramChainList {
 public:
  using TProgramChainList::TProgramChainList;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfLanguageUnits() const { return GetBE16(0); }
  uint32_t EndAddress() const { return GetBE32(4); }
  void SetUnitLanguage(int unit, const QString& code) { SetLanguageCode(8 + 8 * int64_t{unit}, code); }
  int UnitFlags(int unit) const { return GetByte(11 + 8 * int64_t{unit}); }
  void SetUnitFlags(int unit, int v) { SetByte(11 + 8 * int64_t{unit}, static_cast<uint8_t>(v)); }
  uint32_t GetUnitOffset(int unit) const { return GetBE32(12 + 8 * int64_t{unit}); }
  void SetUnitOffset(int unit, uint32_t v) { SetBE32(12 + 8 * int64_t{unit}, v); }
  int GetUnitPgcCount(int unit) const { return GetBE16(GetUnitOffset(unit)); }
  void SetUnitPgcCount(int unit, int v) { SetBE16(GetUnitOffset(unit), static_cast<uint16_t>(v)); }
  void SetUnitEndAddress(int unit, uint32_t v) { SetBE32(int64_t{GetUnitOffset(unit)} + 4, v); }
  void SetUnitPgcCategory(int unit, int pgc, int v) {
    SetByte(int64_t{GetUnitOffset(unit)} + 8 + 8 * int64_t{pgc}, static_cast<uint8_t>(v));
  }
  uint32_t GetUnitPgcStartByte(int unit, int pgc) const {
    return GetBE32(int64_t{GetUnitOffset(unit)} + 12 + 8 * int64_t{pgc});
  }
  void SetUnitPgcStartByte(int unit, int pgc, uint32_t v) {
    SetBE32(int64_t{GetUnitOffset(unit)} + 12 + 8 * int64_t{pgc}, v);
  }

  // NLU language units ("en", flags 0x80) of PgcsPerUnit[u] chains; Programs, Cells and
  // Commands give one value per chain across all units. Missing values count 0.
  void AllocFor(int NLU, std::span<const uint8_t> PgcsPerUnit, std::span<const uint8_t> Programs,
                std::span<const uint8_t> Cells, std::span<const uint8_t> Commands);
};

class TTitle_Program_Chain_Table : public TProgramChainList {
 public:
  using TProgramChainList::TProgramChainList;
  void SetTableBase(TIfoPart* Store, int64_t Offset) override;

  int NumberOfProgramChains() const { return GetBE16(0); }
  uint32_t EndAddress() const { return GetBE32(4); }
  uint32_t PgcCategory(int i) const { return GetBE32(8 + 8 * int64_t{i}); }
  void SetPgcCategory(int i, uint32_t v) { SetBE32(8 + 8 * int64_t{i}, v); }
  uint32_t GetPgcStartByte(int i) const { return GetBE32(12 + 8 * int64_t{i}); }
  void SetPgcStartByte(int i, uint32_t v) { SetBE32(12 + 8 * int64_t{i}, v); }

  // One chain of one program and one cell; NPgm (at least 1) sizes the table.
  void AllocFor(int NPgm);
  // N chains; Programs, Cells and Commands give one value per chain (missing values 0).
  void AllocFor(int N, std::span<const uint8_t> Programs, std::span<const uint8_t> Cells,
                std::span<const uint8_t> Commands);
};
