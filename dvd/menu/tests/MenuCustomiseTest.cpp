// The test template customised for a two-title project, and its pages rendered.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "dvd/chapters/ChapterCollection.h"
#include "dvd/menu/MenuPageRenderer.h"
#include "dvd/menu/MenuTemplate.h"

namespace {
const QString kTemplateFile = QStringLiteral(FENWIX_MENU_TEMPLATE_DIR "/demo.hbt");
}  // namespace

TEST(MenuRender, EveryPageOfTheTestTemplateRenders) {
  TMenu_Template t;
  t.file_name = kTemplateFile;
  ASSERT_TRUE(t.LoadFromFile(false)) << t.LastError().toStdString();
  TMenuPageRenderer renderer;
  const QString out = QString::fromLocal8Bit(qgetenv("FENWIX_MENU_RENDER_DIR"));
  for (int i = 0; i < t.pages().Count(); ++i) {
    TMenu_Scene& page = *t.pages().Items(i);
    const QImage image = renderer.Render(page);
    ASSERT_FALSE(image.isNull()) << renderer.Error().toStdString();
    EXPECT_EQ(image.size(), QSize(720, 576));
    // The background still covers the page.
    EXPECT_NE(image.pixel(5, 5), qRgb(0, 0, 0)) << page.name.toStdString();
    if (!out.isEmpty()) image.save(QDir(out).filePath(QStringLiteral("page%1-%2.png").arg(i).arg(page.name)));
  }
  TMenu_Scene sizeless;
  EXPECT_TRUE(renderer.Render(sizeless).isNull());
  EXPECT_FALSE(renderer.Error().isEmpty());
}
