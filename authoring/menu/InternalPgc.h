#pragma once
// The DVD program chains a page allocates for its parts while the disc's menus are laid
// out, each with the cells it plays.

#include <memory>
#include <vector>

#include "authoring/menu/MenuProps.h"
#include "dvd/titleset/VmCommand.h"

struct TVobCellrecord {
  uint16_t vob = 0;
  uint8_t cell = 0;
  bool operator==(const TVobCellrecord&) const = default;
};

// Where a page's chains are placed: the video manager's menus or a title set's, and the
// title (of that title set) its chapter links play.
struct TMenuCommandContext {
  enum EDomain { VMGM, VTSM } Domain = VTSM;
  uint8_t Title = 1;
};

// The general registers the menus' commands keep their state in.
namespace MenuRegister {
// The highlighted button when a menu hands over to a title (button number × 1024).
inline constexpr uint8_t Button = 0;
// 0 when titles play one by one, else the play-all mode (PlayAll or LoopPlayAll).
inline constexpr uint8_t PlayAll = 1;
inline constexpr uint16_t PlayAllOnce = 1, LoopPlayAll = 2;
// The menu chain to come back to.
inline constexpr uint8_t ReturnMenu = 2;
// The title being played.
inline constexpr uint8_t Title = 3;
}  // namespace MenuRegister

// A chain's commands by where the command table keeps them.
struct TPgcCommands {
  std::vector<TVmCommand> pre, post, cell;
  std::size_t size() const { return pre.size() + post.size() + cell.size(); }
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
  // The chain's commands (Command_count of them). A chain of a page part highlights the
  // page's default button and leaves a play-all run; the main part loops on its cell;
  // the outro and the link-only chains carry out the Action with Linked_PGC_Number.
  // Raises EQelError for a chapter link in the video manager's menus, which cannot
  // reach a chapter.
  TPgcCommands Commands(const TMenuCommandContext& Context) const;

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
  // The first chain of the part; null when there is none.
  const TInternal_PGC* Find(EMenuPart Part) const;

 private:
  TInternal_PGC Fabsent_pgc;
};
