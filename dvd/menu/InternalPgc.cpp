/*
 * Allocates the program chains of a menu page and lists the cells each one plays. Get_Link_PGC
 * does the work: it looks for a chain that fits, and otherwise adds one, deriving its cells from
 * the durations of the page that owns the collection. The caller's running counter numbers the new
 * chains, so the order of calls decides the numbers.
 */
#include "dvd/menu/InternalPgc.h"

#include "dvd/menu/MenuScene.h"

int TInternal_PGC::AddCell(uint16_t Vob_Id, uint8_t Cell_ID) {
  FCell_List.push_back({Vob_Id, Cell_ID});
  return static_cast<int>(FCell_List.size());
}

int TInternal_PGC::AddCells(const std::vector<TVobCellrecord>& cells) {
  FCell_List.insert(FCell_List.end(), cells.begin(), cells.end());
  return static_cast<int>(FCell_List.size());
}

// For chains of no part and for the outro the count depends on Action, so Action must be set
// before asking.
uint8_t TInternal_PGC::Command_count() const {
  switch (Menu_Part) {
    case MNUP_NONE:
      switch (Action) {
        case PGCA_JUMPTOTITLEMENU: return 2;
        case PGCA_LINKTITLE: return 6;
        case PGCA_PLAYALL:
        case PGCA_LOOP_PLAY_ALL: return 5;
        default: return 1;
      }
    case MNUP_INTRO:
    case MNUP_MAIN: return 3;
    case MNUP_OUTRO: return Action == PGCA_LINKTITLE ? 6 : 1;
  }
  return 1;
}

void TInternal_PGC::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TInternal_PGC*>(&Dest);
  if (!d || d == this) return;
  d->Menu_Type = Menu_Type;
  d->Menu_Part = Menu_Part;
  d->PGC_Number = PGC_Number;
  d->Linked_PGC_Number = Linked_PGC_Number;
  d->Action = Action;
  d->FCell_List = FCell_List;
}

// The table is built once and shared by all chains; the cell list is not in it, though AssignTo
// copies it.
const TMenuProps& TInternal_PGC::PublishedProps() const {
  using C = TInternal_PGC;
  static const TMenuProps props = [] {
    const auto field = [](const char* name, auto C::*member) {
      return PublishedValue<C>(
          name, [member](const C& c) { return c.*member; }, [member](C& c, auto v) { c.*member = v; });
    };
    return TMenuProps{field("Menu_Type", &C::Menu_Type), field("Menu_Part", &C::Menu_Part),
                      field("PGC_Number", &C::PGC_Number), field("Linked_PGC_Number", &C::Linked_PGC_Number),
                      field("Action", &C::Action)};
  }();
  return props;
}

TInternal_PGCS::TInternal_PGCS(TPersistent* Owner)
    : TCollectionOf<TInternal_PGC>(Owner, [](TCollection& c) { return std::make_unique<TInternal_PGC>(&c); }) {}

TInternal_PGC* TInternal_PGCS::Get_Link_PGC(EMenuPart Part, EPGCAction Action, uint16_t LinkToPGC,
                                            uint16_t& CurPGC_Id) {
  for (int i = 0; i < Count(); ++i) {
    TInternal_PGC* p = Items(i);
    if (p->Menu_Part != Part) continue;
    // An intro or main chain is reused whatever the link and action; other parts must match both.
    if (Part == MNUP_INTRO || Part == MNUP_MAIN || (p->Linked_PGC_Number == LinkToPGC && p->Action == Action)) return p;
  }
  const auto* page = dynamic_cast<const TMenu_Scene*>(Owner());
  if (!page || Part < MNUP_NONE || Part > MNUP_OUTRO) return nullptr;
  const int64_t intro = page->intro_duration(), main = page->main_duration(), outro = page->outro_duration();
  // Cells count from 1 and skip absent parts: with intro and main the outro is cell 3, with main
  // alone it is cell 2.
  const uint8_t introCell = 1, mainCell = static_cast<uint8_t>(intro > 0 ? 2 : 1);
  const uint8_t outroCell = static_cast<uint8_t>(mainCell + (main > 0 ? 1 : 0));
  if ((Part == MNUP_INTRO && intro <= 0) || (Part == MNUP_MAIN && main <= 0)) {
    Fabsent_pgc.PGC_Number = LinkToPGC;
    return &Fabsent_pgc;
  }
  TInternal_PGC* p = Add();
  if (Part == MNUP_INTRO) {
    p->AddCell(page->Base_VobID, introCell);
    // The intro chain runs on into the main cell.
    if (main > 0) p->AddCell(page->Base_VobID, mainCell);
  } else if (Part == MNUP_MAIN) {
    p->AddCell(page->Base_VobID, mainCell);
  } else if (Part == MNUP_OUTRO && outro > 0) {
    p->AddCell(page->Base_VobID, outroCell);
  }
  p->PGC_Number = CurPGC_Id++;
  p->Linked_PGC_Number = LinkToPGC;
  p->Menu_Part = Part;
  p->Action = Action;
  return p;
}

uint16_t TInternal_PGCS::Get_PGC_Number(EMenuPart Part) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Menu_Part == Part) return Items(i)->PGC_Number;
  // A missing part falls back to the first chain, and an empty list gives 0.
  return Count() > 0 ? Items(0)->PGC_Number : 0;
}
