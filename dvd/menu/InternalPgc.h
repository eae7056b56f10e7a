#pragma once
// The DVD program chains a page allocates for its parts while the disc's menus are laid
// out, each with the cells it plays.

#include <memory>
#include <vector>

#include "dvd/menu/MenuProps.h"

struct TVobCellrecord {
  uint16_t vob = 0;
  uint8_t cell = 0;
  bool operator==(const TVobCellrecord&) const = default;
};

class TInternal_PGC : public TCollectionItem, public IPublished {
 public:
  using TCollectionItem::TCollectionItem;
  uint8_t Menu_Type = 0;
  EMenuPart Menu_Part = MNUP_NONE;
  uint16_t PGC_Number = 0, Linked_PGC_Number = 0;
  EPGCAction Action = PGCA_JUMPTOROOT;
  std::vector<TVobCellrecord> FCell_List;

  int AddCell(uint16_t Vob_Id, uint8_t Cell_ID);
  int AddCells(const std::vector<TVobCellrecord>& cells);
  // How many commands the chain needs at its end.
  uint8_t Command_count() const;

  void AssignTo(TPersistent& Dest) const override;
  const TMenuProps& PublishedProps() const override;
};

class TInternal_PGCS : public TCollectionOf<TInternal_PGC> {
 public:
  explicit TInternal_PGCS(TPersistent* Owner);
  // Stands for a part the page does not have.
  TInternal_PGC& absent_pgc() { return Fabsent_pgc; }

  // The chain for a part of the page: reused, or made with CurPGC_Id (which grows).
  TInternal_PGC* Get_Link_PGC(EMenuPart Part, EPGCAction Action, uint16_t LinkToPGC, uint16_t& CurPGC_Id);
  uint16_t Get_PGC_Number(EMenuPart Part) const;

 private:
  TInternal_PGC Fabsent_pgc;
};
