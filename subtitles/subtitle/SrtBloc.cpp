/*
 * Turns subtitle markup into a tree of text runs and tags, then trims, measures and paints that
 * tree. Parsing moves a block's text into children, so afterwards no block holds both. Measuring
 * gives each child a copy of the drawing context, while painting shares one context whose pen
 * moves from run to run. Painting steps by the widths that measuring stored, so ComputeSize has to
 * come first, and trimming before that for the widths to fit the text.
 */
#include "subtitles/subtitle/SrtBloc.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "subtitles/subtitle/SrtTagFactory.h"
#include "subtitles/subtitle/TextMetrics.h"

namespace {

// Tags nest at most this deep; deeper markup stays text, so a hostile file cannot
// exhaust the stack of the recursive walks.
constexpr int kMaxDepth = 64;

// Ties round to the even neighbour in the default rounding mode: 25 at 50 percent is 12.5 and
// gives 12. The clamp keeps the cast inside the range of int.
int RoundScaled(double value, int percent) {
  return static_cast<int>(std::nearbyint(std::clamp(value * percent / 100.0, -1e9, 1e9)));
}

void CollectInOrder(TSrtBloc* bloc, std::vector<TSrtBloc*>& out) {
  out.push_back(bloc);
  for (int i = 0; i < bloc->Count(); ++i) CollectInOrder(bloc->Items(i), out);
}

// The first tag of text at or after 0; pos its place.
std::unique_ptr<TSrtTag> FindNextTag(const QString& text, qsizetype& pos) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'<' && text[i] != u'{') continue;
    if (auto tag = SrtTagFactory().parse(text, static_cast<int>(i))) {
      pos = i;
      return tag;
    }
  }
  return nullptr;
}

// For "a<i>b</i>c" the root gets a child "a", then an italic tag that first receives all of
// "b</i>c". The recursive call keeps "b", meets the closing tag and hands "c" back through rest,
// and the root reads on from there.
void ParseTree(TSrtBloc& bloc, QString& rest, int depth) {
  bloc.Clear();
  rest.clear();
  QString work = bloc.Text();
  bool taken = false;
  for (;;) {
    qsizetype p = 0;
    std::unique_ptr<TSrtTag> tag = depth < kMaxDepth ? FindNextTag(work, p) : nullptr;
    if (!tag) {
      // Once a tag has been taken, the remaining text must become a child to keep its place after
      // the earlier ones; with no tag at all it stays in the block itself.
      if (taken && !work.isEmpty()) bloc.Add(std::make_unique<TSrtBloc>(work));
      return;
    }
    if (p > 0) bloc.Add(std::make_unique<TSrtBloc>(work.left(p)));
    bloc.SetText(QString());
    taken = true;
    // At least one character is consumed, so a tag reporting size 0 cannot hold the loop in place.
    QString after = work.mid(p + std::max(tag->Size(), 1));
    if (tag->IsLineBreak()) {
      bloc.Add(std::move(tag));
      work = std::move(after);
      if (work.isEmpty()) return;
      continue;
    }
    const TSrtTag& found = *tag;
    // Only a closing tag of the block's own type ends it; another closing tag falls through and
    // becomes a child like an opening one. A plain root has no tag type, so it never stops here
    // and its rest stays empty.
    if (found.EndTag() && typeid(found) == typeid(bloc)) {
      rest = std::move(after);
      return;
    }
    tag->SetText(after);
    TSrtBloc* child = bloc.Add(std::move(tag));
    QString child_rest;
    ParseTree(*child, child_rest, depth + 1);
    work = std::move(child_rest);
    if (work.isEmpty()) return;
  }
}

}  // namespace

TSrtBloc* TSrtBloc::Add(std::unique_ptr<TSrtBloc> bloc) {
  FBlocList.push_back(std::move(bloc));
  return FBlocList.back().get();
}

void TSrtBloc::parse(QString& rest) { ParseTree(*this, rest, 0); }

TSrtBloc* TSrtBloc::Last() {
  TSrtBloc* b = this;
  while (b->Count() > 0) b = b->Items(b->Count() - 1);
  return b;
}

std::vector<TSrtBloc*> TSrtBloc::DocumentOrder() {
  std::vector<TSrtBloc*> order;
  CollectInOrder(this, order);
  return order;
}

TSrtBloc* TSrtBloc::Prev(const TSrtBloc* bloc) {
  const auto order = DocumentOrder();
  const auto it = std::ranges::find(order, bloc);
  return it == order.end() || it == order.begin() ? nullptr : *(it - 1);
}

TSrtBloc* TSrtBloc::Next(const TSrtBloc* bloc) {
  const auto order = DocumentOrder();
  const auto it = std::ranges::find(order, bloc);
  return it == order.end() || it + 1 == order.end() ? nullptr : *(it + 1);
}

int TSrtBloc::GetLineCount() const {
  int n = IsLineBreak() ? 1 : 0;
  for (const auto& child : FBlocList) n += child->GetLineCount();
  return n;
}

int LineCountOf(const TSrtBloc& tree) { return tree.LineCount() + 1; }

bool TSrtBloc::TrimLeadingBlanks() {
  qsizetype k = 0;
  while (k < FText.size() && FText[k] == u' ') ++k;
  FText.remove(0, k);
  return !FText.isEmpty();
}

bool TSrtBloc::TrimTrailingBlanks() {
  qsizetype k = FText.size();
  while (k > 0 && FText[k - 1] == u' ') --k;
  FText.truncate(k);
  return !FText.isEmpty();
}

void TSrtBloc::TrimAroundBreaks(TSrtBloc& root) {
  if (IsLineBreak()) {
    const auto order = root.DocumentOrder();
    const auto at = std::ranges::find(order, this);
    if (at != order.end()) {
      // Blocks without text, such as tags, return false, so the walk passes through them and
      // through runs that were all blanks until one keeps some text.
      for (auto it = at; it != order.begin();)
        if ((*--it)->TrimTrailingBlanks()) break;
      for (auto it = at + 1; it != order.end(); ++it)
        if ((*it)->TrimLeadingBlanks()) break;
    }
  }
  for (const auto& child : FBlocList) child->TrimAroundBreaks(root);
}

void CleanBlankCharacters(TSrtBloc& root) {
  root.Last()->TrimTrailingBlanks();
  for (int i = 0; i < root.Count(); ++i) root.Items(i)->TrimAroundBreaks(root);
}

bool TSrtBloc::HasColoredText() const {
  if (!FText.isEmpty()) return true;
  return std::ranges::any_of(FBlocList, [](const auto& child) { return child->HasColoredText(); });
}

int TSrtBloc::ParseColors(TTypeSettingEntry& style, int& index) {
  int count = 0;
  // The first run of text claims index 0, the text colour, unless a font colour has already raised
  // index; later runs add nothing.
  if (!FText.isEmpty() && index == 0) {
    index = 1;
    count = 1;
  }
  for (const auto& child : FBlocList) count += child->ParseColors(style, index);
  return count;
}

void TSrtBloc::Transform(TDrawContext&) {}

int TSrtBloc::MeasureWidth(const TDrawContext& context, const QString& text) {
  return RoundScaled(context.metrics().TextExtent(context.Font, context.Spacing, text).width(), context.ScaleX);
}

void TSrtBloc::ComputeSize(TDrawContext context) {
  // A negative line keeps line breaks from moving the pen, so measuring never reads the laid-out
  // lines.
  context.line = -1;
  Transform(context);
  const ITextMetrics& metrics = context.metrics();
  // An empty block is measured as one blank, which gives it a line's height although its width
  // stays 0.
  const QSizeF extent =
      metrics.TextExtent(context.Font, context.Spacing, FText.isEmpty() ? QStringLiteral(" ") : FText);
  FWidth = FText.isEmpty() ? 0 : RoundScaled(extent.width(), context.ScaleX);
  FfullHeight = RoundScaled(extent.height(), context.ScaleY);
  const double font_height = context.Bitmap32Mode ? std::abs(context.Font.Height) : metrics.FontHeight(context.Font);
  FHeight = RoundScaled(font_height, context.ScaleY);
  for (const auto& child : FBlocList) child->ComputeSize(context);
}

namespace {

bool Transformed(const TDrawContext& c) { return c.Rotation != 0 || c.ScaleX != 100 || c.ScaleY != 100; }

// Scale about the pen, then rotate about the rotation centre (counter-clockwise on screen).
QTransform TextTransform(const TDrawContext& c) {
  // Qt applies the leftmost matrix first. With the pen at 100 and ScaleX 200, a point at 110 goes
  // to 10, 20 and then 120, before the rotation.
  return QTransform::fromTranslate(-c.X, -c.Y) * QTransform::fromScale(c.ScaleX / 100.0, c.ScaleY / 100.0) *
         QTransform::fromTranslate(c.X, c.Y) * QTransform::fromTranslate(-c.RotationX, -c.RotationY) *
         QTransform().rotate(-c.Rotation) * QTransform::fromTranslate(c.RotationX, c.RotationY);
}

void PaintText(QImage& target, const TDrawContext& c, const QString& text, QColor colour, bool antialias) {
  QPainter painter(&target);
  painter.setRenderHint(QPainter::Antialiasing, antialias);
  painter.setRenderHint(QPainter::TextAntialiasing, antialias);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  if (Transformed(c)) painter.setTransform(TextTransform(c));
  const QFont font = QtFontOf(c.Font, c.Spacing, antialias);
  painter.setFont(font);
  painter.setPen(colour);
  // drawText places the baseline, so adding the ascent makes c.Y the top of the text.
  painter.drawText(QPointF(c.X, c.Y + painter.fontMetrics().ascent()), text);
}

}  // namespace

void TSrtBloc::DrawText(TDrawContext& context, bool true_colour) {
  if (!context.FrameBuffer || context.FrameBuffer->isNull()) return;
  QImage& frame = *context.FrameBuffer;
  if (!true_colour) {
    PaintText(frame, context, FText, QColor::fromRgb(context.Font.Color | 0xFF000000u), false);
    return;
  }
  // Coverage: white text on opaque black, then the font colour where it covers.
  QImage scratch;
  QImage* off = context.OffscreenBuffer;
  if (!off || off->size() != frame.size() || off->format() != QImage::Format_ARGB32) {
    scratch = QImage(frame.size(), QImage::Format_ARGB32);
    off = &scratch;
  }
  // The buffer may still hold an earlier run, which would count as coverage if it were not wiped.
  off->fill(0xFF000000u);
  PaintText(*off, context, FText, Qt::white, context.AntiAlias != 0);
  FCombineColor = context.Font.Color | 0xFF000000u;
  for (int y = 0; y < frame.height(); ++y) {
    const auto* src = reinterpret_cast<const TColor32*>(off->constScanLine(y));
    auto* dst = reinterpret_cast<TColor32*>(frame.scanLine(y));
    for (int x = 0; x < frame.width(); ++x) {
      const uint32_t coverage = src[x] >> 16 & 0xFF;
      if (coverage == 0) continue;
      // The font colour replaces the pixel's colour outright, and alpha takes the larger value:
      // old alpha 0x40 with coverage 0x80 gives 0x80.
      dst[x] = std::max(dst[x] >> 24, coverage) << 24 | (FCombineColor & 0x00FFFFFFu);
    }
  }
}

void TSrtBloc::Draw(TDrawContext& context) {
  const TFont saved = context.Font;
  Transform(context);
  if (!FText.isEmpty()) DrawText(context, false);
  context.X += FWidth;
  for (const auto& child : FBlocList) child->Draw(context);
  // Only the font goes back; the moved pen stays, so the next sibling starts where this subtree
  // ended.
  context.Font = saved;
}

void TSrtBloc::Draw32(TDrawContext& context) {
  const TFont saved = context.Font;
  Transform(context);
  if (!FText.isEmpty()) {
    DrawText(context, true);
    context.X += FWidth;
  }
  for (const auto& child : FBlocList) child->Draw32(context);
  context.Font = saved;
}
