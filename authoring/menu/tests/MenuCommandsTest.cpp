// The commands of the menus' program chains and buttons: how many, where the command
// table keeps them, and which chain a button leads to. Their bytes are read back by
// dvdunauthor in MenuCustomiseTest.

#include <gtest/gtest.h>

#include "authoring/menu/MenuTemplate.h"
#include "platform/base/QelError.h"

namespace {

constexpr EPGCAction kActions[] = {PGCA_JUMPTOROOT,  PGCA_JUMPTOTITLEMENU, PGCA_LINKPGC,      PGCA_LINKTITLE,
                                   PGCA_LINKCHAPTER, PGCA_PLAYALL,         PGCA_LOOP_PLAY_ALL};

struct TPageWithChains {
  TMenu_Template tmpl;
  TMenu_Scene* page = tmpl.pages().Add();
  uint16_t next = 1;
  explicit TPageWithChains(int64_t intro, int64_t outro) { page->Setdurations(intro, 5'000'000, outro); }
};

}  // namespace

TEST(MenuCommands, EveryChainCarriesItsCountInItsPlace) {
  for (const auto domain : {TMenuCommandContext::VTSM, TMenuCommandContext::VMGM}) {
    for (const EMenuPart part : {MNUP_NONE, MNUP_INTRO, MNUP_MAIN, MNUP_OUTRO}) {
      for (const EPGCAction action : kActions) {
        TPageWithChains p(1'000'000, 1'000'000);
        TInternal_PGC* pgc = p.page->PGC_List().Get_Link_PGC(part, action, 4, p.next);
        ASSERT_NE(pgc, nullptr);
        const TMenuCommandContext context{domain, 1};
        if (domain == TMenuCommandContext::VMGM && action == PGCA_LINKCHAPTER && (part == MNUP_NONE)) {
          EXPECT_THROW(pgc->Commands(context), EQelError);
          continue;
        }
        const TPgcCommands c = pgc->Commands(context);
        SCOPED_TRACE(::testing::Message() << "domain " << domain << " part " << part << " action " << action);
        EXPECT_EQ(c.size(), pgc->Command_count());
        EXPECT_TRUE(c.cell.empty());
        switch (part) {
          case MNUP_NONE: EXPECT_TRUE(c.post.empty()); break;  // no cells: the chain acts at once
          case MNUP_OUTRO: EXPECT_TRUE(c.pre.empty()); break;  // after its cell
          default: EXPECT_EQ(c.post.size(), 1u); break;
        }
      }
    }
  }
}

TEST(MenuCommands, PagePartsHighlightTheDefaultButtonAndLoopTheMain) {
  TPageWithChains p(1'000'000, 0);
  for (int i = 0; i < 3; ++i) p.page->buttons().Add();
  p.page->buttons().Items(2)->SetDefault(true);
  TInternal_PGCS& chains = p.page->PGC_List();
  TInternal_PGC* intro = chains.Get_Link_PGC(MNUP_INTRO, PGCA_LINKPGC, 9, p.next);
  TInternal_PGC* main = chains.Get_Link_PGC(MNUP_MAIN, PGCA_LINKPGC, 9, p.next);
  const TPgcCommands i = intro->Commands({});
  EXPECT_EQ(i.pre[1], VmCommand::SetHighlightButton(3));
  EXPECT_EQ(i.post[0], VmCommand::LinkPGCN(main->PGC_Number));  // the intro goes on into the loop
  EXPECT_EQ(main->Commands({}).post[0], VmCommand::LinkCN(1));

  // Without a main part the intro leads where its caller said.
  TPageWithChains q(1'000'000, 0);
  q.page->Setdurations(1'000'000, 0, 0);
  EXPECT_EQ(q.page->PGC_List().Get_Link_PGC(MNUP_INTRO, PGCA_LINKPGC, 9, q.next)->Commands({}).post[0],
            VmCommand::LinkPGCN(9));
}

TEST(MenuCommands, ButtonsLeadToTheirActionChain) {
  TPageWithChains p(0, 1'000'000);
  TInternal_PGCS& chains = p.page->PGC_List();
  const uint16_t main = chains.Get_Link_PGC(MNUP_MAIN, PGCA_LINKPGC, 0, p.next)->PGC_Number;
  TMenu_Button& chapter3 = *p.page->buttons().Add();
  TMenu_Button& again3 = *p.page->buttons().Add();
  TMenu_Button& back = *p.page->buttons().Add();
  TMenu_Button& play = *p.page->buttons().Add();
  back.Settx_type(TX_SCENE_OUTRO);
  play.Settx_type(TX_SCENE_OUTRO);

  TInternal_PGC* c3 = p.page->Link_Button(chapter3, PGCA_LINKCHAPTER, 3, p.next);
  EXPECT_EQ(c3->Menu_Part, MNUP_NONE);
  EXPECT_EQ(p.page->Link_Button(again3, PGCA_LINKCHAPTER, 3, p.next), c3);  // one chain per action and target
  EXPECT_EQ(chapter3.Command, VmCommand::ToUInt64(VmCommand::LinkPGCN(c3->PGC_Number)));
  EXPECT_EQ(chapter3.Command, 0x2004'0000'0000'0000u | c3->PGC_Number);

  // The outro plays first, then hands over to the chain that jumps.
  TInternal_PGC* outro = p.page->Link_Button(back, PGCA_JUMPTOTITLEMENU, 1, p.next);
  EXPECT_EQ(outro->Menu_Part, MNUP_OUTRO);
  const TInternal_PGC* jump = chains.Items(chains.Count() - 2);
  EXPECT_EQ(jump->Menu_Part, MNUP_NONE);
  EXPECT_EQ(jump->Action, PGCA_JUMPTOTITLEMENU);
  EXPECT_EQ(outro->Linked_PGC_Number, jump->PGC_Number);
  EXPECT_EQ(outro->Commands({}).post, std::vector<TVmCommand>{VmCommand::LinkPGCN(jump->PGC_Number)});

  // An outro that starts a title does it itself; a refused title falls back to the menu.
  TInternal_PGC* title = p.page->Link_Button(play, PGCA_LINKTITLE, 2, p.next);
  EXPECT_EQ(title->Menu_Part, MNUP_OUTRO);
  EXPECT_EQ(title->Linked_PGC_Number, 2);
  EXPECT_EQ(title->Commands({}).post.back(), VmCommand::LinkPGCN(main));
  EXPECT_EQ(p.next, 6);

  // Without an outro the transition is skipped.
  TPageWithChains q(0, 0);
  TMenu_Button& b = *q.page->buttons().Add();
  b.Settx_type(TX_SCENE_OUTRO);
  EXPECT_EQ(q.page->Link_Button(b, PGCA_LINKTITLE, 2, q.next)->Menu_Part, MNUP_NONE);
}
