#include "authoring/menu/InternalPgc.h"

#include "authoring/menu/MenuScene.h"
#include "platform/base/QelError.h"

namespace {

using namespace VmCommand;

// A title of the domain: by its disc number in the video manager, by its number in the
// title set otherwise.
TVmCommand JumpTitle(const TMenuCommandContext& Context, uint16_t title) {
  const auto t = static_cast<uint8_t>(title);
  return Context.Domain == TMenuCommandContext::VMGM ? JumpTT(t) : JumpVTS_TT(t);
}

// What a chain does for Action towards Link; Return is the menu a title comes back to.
std::vector<TVmCommand> ActionCommands(EPGCAction Action, uint16_t Link, uint16_t Return,
                                       const TMenuCommandContext& Context) {
  const bool vmgm = Context.Domain == TMenuCommandContext::VMGM;
  switch (Action) {
    case PGCA_JUMPTOROOT:
      // A title set's root menu is reached from the video manager by a system-space jump;
      // inside the title set it is one of its own chains.
      return {vmgm ? JumpSS_VTSM(static_cast<uint8_t>(Link), 1, DVDMENU_ROOT) : LinkPGCN(Link)};
    case PGCA_JUMPTOTITLEMENU:
      // The title menu's entry chain goes on to the page kept in the return register.
      return {SetGprm(MenuRegister::ReturnMenu, Link), vmgm ? LinkPGCN(Link) : JumpSS_VMGM_Menu(DVDMENU_TITLE)};
    case PGCA_LINKPGC: return {LinkPGCN(Link)};
    case PGCA_LINKCHAPTER:
      if (vmgm) throw EQelError("A chapter cannot be linked from the video manager's menus.");
      return {JumpVTS_PTT(Context.Title, Link)};
    case PGCA_LINKTITLE:
      // A title the player refuses to start falls through back to the menu.
      return {SetGprmFromSprm(MenuRegister::Button, kHighlightedButtonSprm),
              SetGprm(MenuRegister::PlayAll, 0),
              SetGprm(MenuRegister::ReturnMenu, Return),
              SetGprm(MenuRegister::Title, Link),
              JumpTitle(Context, Link),
              LinkPGCN(Return)};
    case PGCA_PLAYALL:
    case PGCA_LOOP_PLAY_ALL:
      return {SetGprmFromSprm(MenuRegister::Button, kHighlightedButtonSprm),
              SetGprm(MenuRegister::PlayAll,
                      Action == PGCA_PLAYALL ? MenuRegister::PlayAllOnce : MenuRegister::LoopPlayAll),
              SetGprm(MenuRegister::ReturnMenu, Return), SetGprm(MenuRegister::Title, 1), JumpTitle(Context, 1)};
  }
  return {};
}

// The 1-based number of the page's default button; the first when none is marked.
uint8_t DefaultButton(const TMenu_Scene* page) {
  if (page)
    for (int i = 0; i < page->buttons().Count(); ++i)
      if (page->buttons().Items(i)->Default()) return static_cast<uint8_t>(i + 1);
  return 1;
}

}  // namespace

int TInternal_PGC::AddCell(uint16_t Vob_Id, uint8_t Cell_ID) {
  FCell_List.push_back({Vob_Id, Cell_ID});
  return static_cast<int>(FCell_List.size());
}

int TInternal_PGC::AddCells(const std::vector<TVobCellrecord>& cells) {
  FCell_List.insert(FCell_List.end(), cells.begin(), cells.end());
  return static_cast<int>(FCell_List.size());
}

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

TPgcCommands TInternal_PGC::Commands(const TMenuCommandContext& Context) const {
  const auto* chains = dynamic_cast<const TInternal_PGCS*>(Collection());
  const auto* page = chains ? dynamic_cast<const TMenu_Scene*>(chains->Owner()) : nullptr;
  const TInternal_PGC* mainChain = chains ? chains->Find(MNUP_MAIN) : nullptr;
  const uint16_t back = mainChain ? mainChain->PGC_Number : PGC_Number;
  TPgcCommands c;
  switch (Menu_Part) {
    case MNUP_NONE: c.pre = ActionCommands(Action, Linked_PGC_Number, back, Context); break;
    case MNUP_INTRO:
    case MNUP_MAIN:
      c.pre = {SetGprm(MenuRegister::PlayAll, 0), SetHighlightButton(DefaultButton(page))};
      // The main part loops on its cell, which keeps the viewer's highlight.
      if (Menu_Part == MNUP_MAIN)
        c.post = {LinkCN(1)};
      else
        c.post = {LinkPGCN(mainChain && page && page->main_duration() > 0 ? mainChain->PGC_Number : Linked_PGC_Number)};
      break;
    case MNUP_OUTRO:
      // An outro leads to the chain that carries out the action, or starts the title itself.
      c.post = Action == PGCA_LINKTITLE ? ActionCommands(Action, Linked_PGC_Number, back, Context)
                                        : std::vector<TVmCommand>{LinkPGCN(Linked_PGC_Number)};
      break;
  }
  return c;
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
    if (Part == MNUP_INTRO || Part == MNUP_MAIN || (p->Linked_PGC_Number == LinkToPGC && p->Action == Action)) return p;
  }
  const auto* page = dynamic_cast<const TMenu_Scene*>(Owner());
  if (!page || Part < MNUP_NONE || Part > MNUP_OUTRO) return nullptr;
  const int64_t intro = page->intro_duration(), main = page->main_duration(), outro = page->outro_duration();
  const uint8_t introCell = 1, mainCell = static_cast<uint8_t>(intro > 0 ? 2 : 1);
  const uint8_t outroCell = static_cast<uint8_t>(mainCell + (main > 0 ? 1 : 0));
  if ((Part == MNUP_INTRO && intro <= 0) || (Part == MNUP_MAIN && main <= 0)) {
    Fabsent_pgc.PGC_Number = LinkToPGC;
    return &Fabsent_pgc;
  }
  TInternal_PGC* p = Add();
  if (Part == MNUP_INTRO) {
    p->AddCell(page->Base_VobID, introCell);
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

const TInternal_PGC* TInternal_PGCS::Find(EMenuPart Part) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Menu_Part == Part) return Items(i);
  return nullptr;
}

uint16_t TInternal_PGCS::Get_PGC_Number(EMenuPart Part) const {
  if (const TInternal_PGC* p = Find(Part)) return p->PGC_Number;
  return Count() > 0 ? Items(0)->PGC_Number : 0;
}
