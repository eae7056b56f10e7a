/*
 * Paints a preview of a menu page into a QImage. Render() sets up a painter scaled from design
 * size to render size, draws the graphics block by block in list order so that later ones cover
 * earlier ones, and then outlines the visible buttons on top. The helpers work in page coordinates
 * and rely on that scaling.
 */
#include "authoring/menu/MenuPageRenderer.h"

#include <QFont>
#include <QPainter>

#include "authoring/menu/MenuScene.h"
#include "dvd/subtitlestyle/TypeSettingEntry.h"

namespace {

// TMenuRect excludes its right and bottom edges while QRect's corner form includes them, hence the
// -1: Left 10 and Right 50 give a width of 40, and equal edges give an empty QRect.
QRect ToQRect(const TMenuRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

// The bytes run alpha, red, green, blue from the top; without withAlpha the color is fully opaque.
QColor FromColor32(uint32_t c, bool withAlpha) {
  return QColor(static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF),
                withAlpha ? static_cast<int>(c >> 24) : 255);
}

void DrawText(QPainter& p, const TMenu_Graphic& g, const QRect& r) {
  const TTypeSettingEntry* style = g.used_typesetting();
  QFont font(style ? style->Font().Name : QStringLiteral("DejaVu Sans"));
  // The sign of the style's height is dropped and zero becomes 1, because setPixelSize() needs a
  // positive size.
  font.setPixelSize(style ? std::max(1, std::abs(style->Font().Height)) : 24);
  font.setBold(style && style->Font().Has(fsBold));
  font.setItalic(style && style->Font().Has(fsItalic));
  p.setFont(font);
  p.setPen(style ? FromColor32(style->TextColor(), true) : QColor(Qt::white));
  p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, g.value());
}

void DrawVideo(QPainter& p, const TMenu_Graphic& g, const QRect& r) {
  p.fillRect(r, QColor(32, 32, 48));
  p.setPen(QColor(160, 160, 200));
  // A one pixel pen draws the right and bottom lines just outside the rectangle, so it is shrunk
  // by one to stay within r.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  p.setFont(font);
  p.drawText(r.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWrapAnywhere,
             g.value().isEmpty() ? QStringLiteral("video") : g.value().section(QLatin1Char('/'), -1));
}

}  // namespace

QImage TMenuPageRenderer::Render(const TMenu_Scene& page) {
  FError.clear();
  if (page.Width <= 0 || page.Height <= 0) {
    FError = QStringLiteral("The page \"%1\" has no size").arg(page.name);
    return {};
  }
  const int w = page.render_width > 0 ? page.render_width : page.Width;
  const int h = page.render_height > 0 ? page.render_height : page.Height;
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The axes scale separately: a 720 by 576 page rendered at 1024 by 576 is stretched by about
  // 1.42 across and not at all down.
  p.scale(static_cast<double>(w) / page.Width, static_cast<double>(h) / page.Height);
  for (int b = 0; b < page.blocks().Count(); ++b) {
    const TMenu_Block& block = *page.blocks().Items(b);
    for (int i = 0; i < block.Gfx().Count(); ++i) {
      const TMenu_Graphic& g = *block.Gfx().Items(i);
      const QRect r = ToQRect(g.BoundRect());
      if (r.isEmpty()) continue;
      // The two alphas multiply: 128 for the block and 128 for the graphic give an opacity of
      // about 0.25.
      p.setOpacity(block.Alpha() / 255.0 * g.Alpha() / 255.0);
      if (g.gfx_type() == GT_TEXT) {
        DrawText(p, g, r);
      } else if (g.gfx_type() == GT_BITMAP) {
        const QImage picture(g.Getlocalized_file_name());
        if (!picture.isNull()) p.drawImage(r, picture);
      } else if (g.gfx_type() == GT_VIDEO) {
        DrawVideo(p, g, r);
      }
    }
  }
  // The painter keeps the opacity of the last graphic, which would otherwise fade the button
  // outlines.
  p.setOpacity(1.0);
  for (int i = 0; i < page.buttons().Count(); ++i) {
    const TMenu_Button& button = *page.buttons().Items(i);
    if (!button.visible()) continue;
    // The default button stands out by a pen of 3 instead of 1, in page units, so the painter's
    // scale applies to it too.
    p.setPen(QPen(FromColor32(button.src_pattern(), false), button.Default() ? 3 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(ToQRect(button.BoundRect()).adjusted(0, 0, -1, -1));
  }
  return image;
}
