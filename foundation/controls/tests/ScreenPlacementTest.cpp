// Where windows go: back onto a screen when their place is on none, and dialogs
// centred over their parent.
#include <gtest/gtest.h>

#include "foundation/controls/ScreenPlacement.h"

namespace {

struct PlaceCase {
  const char* name;
  QRect frame;
  QPoint expected;
};

TEST(KeepOnScreen, TheTitleBarStaysReachable) {
  const QList<QRect> screens{QRect(0, 0, 1280, 900), QRect(1280, 0, 1024, 768)};
  const PlaceCase cases[] = {
      {"on the primary screen", QRect(100, 200, 400, 300), QPoint(100, 200)},
      {"on the second screen", QRect(1500, 100, 400, 300), QPoint(1500, 100)},
      {"partly off the right edge, its title bar reachable", QRect(1100, 100, 400, 300), QPoint(1100, 100)},
      {"above every screen", QRect(100, -400, 400, 300), QPoint(100, 0)},
      {"title bar just above the top", QRect(100, -1, 400, 300), QPoint(100, 0)},
      {"far off to the left and top", QRect(-32000, -32000, 400, 300), QPoint(0, 0)},
      {"over the bottom of the second screen", QRect(1500, 750, 400, 300), QPoint(1500, 468)},
      {"off the bottom right of the second", QRect(5000, 5000, 400, 300), QPoint(880, 600)},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeepOnScreen(c.frame, screens), c.expected);
  }
  EXPECT_EQ(KeepOnScreen(QRect(5, 6, 10, 10), {}), QPoint(5, 6));
}

TEST(CentredOn, ADialogOpensOverItsParentOnAScreen) {
  const QList<QRect> screens{QRect(0, 0, 1280, 900)};
  const struct {
    const char* name;
    QRect parent;
    QPoint expected;
  } cases[] = {
      {"over a parent in the middle", QRect(400, 300, 480, 300), QPoint(480, 325)},
      {"a parent in the top-left corner", QRect(0, 0, 100, 80), QPoint(0, 0)},
      {"a parent half off the bottom right", QRect(1200, 850, 480, 300), QPoint(960, 650)},
      {"no parent: the screen's middle", QRect(0, 0, 1280, 900), QPoint(480, 325)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CentredOn(c.parent, QSize(320, 250), screens), c.expected);
  }
}

}  // namespace
