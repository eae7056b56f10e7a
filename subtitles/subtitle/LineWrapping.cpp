#include "subtitles/subtitle/LineWrapping.h"

#include <algorithm>
#include <functional>

#include "subtitles/subtitle/SrtBloc.h"
#include "subtitles/subtitle/SrtTag.h"
#include "foundation/system/TextHelpers.h"

namespace {

// Wrapping nests each new line under the last one; past this many the rest of a text
// stays on its line, which keeps the tree's depth in bounds.
constexpr int kMaxWrappedLines = 256;

// Walks the tree in document order with the drawing state each block's tags set.
void WalkWithContext(TSrtBloc& bloc, const TDrawContext& parent,
                     const std::function<void(TSrtBloc&, const TDrawContext& parent, TDrawContext& own)>& visit) {
  TDrawContext own = parent;
  bloc.Transform(own);
  visit(bloc, parent, own);
  for (int i = 0; i < bloc.Count(); ++i) WalkWithContext(*bloc.Items(i), own, visit);
}

// Moves a block's text from keep on, with its children, under a new line break.
void SplitBlock(TSrtBloc& bloc, qsizetype keep) {
  auto rest = std::make_unique<TSrtBloc>(bloc.Text().mid(keep));
  for (auto& child : bloc.ExtractAll()) rest->Add(std::move(child));
  bloc.SetText(bloc.Text().left(keep));
  auto br = std::make_unique<TSrtBRTag>();
  br->Add(std::move(rest));
  bloc.Add(std::move(br));
}

// The longest prefix that fits in room, ending at a break character where one allows.
qsizetype FindBreak(const QString& text, int room, const TDrawContext& context) {
  for (qsizetype e = text.size(); e > 0;) {
    if (TSrtBloc::MeasureWidth(context, text.left(e)) <= room) return e;
    qsizetype k = e - 1;
    while (k > 0 && !IsSplitChar(context.SplitCharset, text[k - 1])) --k;
    e = k;
  }
  qsizetype e = 1;
  while (e < text.size() && TSrtBloc::MeasureWidth(context, text.left(e + 1)) <= room) ++e;
  return e;
}

}  // namespace

void MeasureLines(std::vector<TLine>& lines, TSrtBloc& tree) {
  lines.assign(static_cast<size_t>(LineCountOf(tree)), TLine{});
  size_t q = 0;
  for (TSrtBloc* b : tree.DocumentOrder()) {
    if (b->IsLineBreak() && q + 1 < lines.size()) ++q;
    TLine& line = lines[q];
    line.Width += b->width();
    line.Height = std::max(line.Height, b->height());
    line.FullHeight = std::max(line.FullHeight, b->fullheight());
  }
}

void WrapBlocksToWidth(TSrtBloc& tree, int width, const TDrawContext& context, int mode) {
  int room = width;
  int splits = 0;
  WalkWithContext(tree, context, [&](TSrtBloc& b, const TDrawContext& parent, TDrawContext& own) {
    if (b.IsLineBreak()) {
      room = mode == 1 ? width - room : width;
      return;
    }
    if (b.width() > room && !b.Text().isEmpty()) {
      const qsizetype e = FindBreak(b.Text(), room, own);
      if (e < b.Text().size() && (e > 0 || room < width) && splits++ < kMaxWrappedLines) {
        SplitBlock(b, std::max<qsizetype>(e, 1));
        b.ComputeSize(parent);
      }
    }
    room -= b.width();
  });
}

QStringList CollectPlainLines(TSrtBloc& tree) {
  QStringList lines;
  for (TSrtBloc* b : tree.DocumentOrder()) {
    if (b->IsLineBreak() || lines.isEmpty()) lines.append(QString());
    lines.last() += b->Text();
  }
  return lines;
}

void RewrapToLines(const QStringList& lines, TSrtBloc& tree) {
  qsizetype q = 0, p = 1;
  int splits = 0;
  // The tree grows while it is walked: the walk takes each block's children afresh.
  std::function<void(TSrtBloc&)> walk = [&](TSrtBloc& b) {
    if (b.IsLineBreak()) {
      ++q;
      p = 1;
    } else if (q < lines.size()) {
      if (p == 1) b.TrimLeadingBlanks();
      const qsizetype L = lines[q].size();
      const qsizetype n = b.Text().size();
      const bool may_split = splits < kMaxWrappedLines;
      if (may_split && L < p - 1) {
        // The line is full: the block starts the next one, text and all.
        ++splits;
        SplitBlock(b, 0);
      } else if (may_split && n > L - p + 1) {
        ++splits;
        SplitBlock(b, std::min(n, L - p + 2));
      } else {
        p += n;
      }
    }
    for (int i = 0; i < b.Count(); ++i) walk(*b.Items(i));
  };
  walk(tree);
}

QStringList SplitHardBreaks(const QString& line, E_Wrap_Style style) {
  QStringList pieces{QString()};
  for (qsizetype k = 0; k < line.size(); ++k) {
    if (line[k] == u'\\' && k + 1 < line.size()) {
      const QChar next = line[k + 1];
      if (next == u'\\') {
        pieces.last() += u'\\';
        ++k;
        continue;
      }
      if (next == u'N' || next == u'n') {
        const bool hard = style == WS_NO_WORDWRAP || (style == WS_EOL_WORDWRAP && next == u'N');
        if (hard)
          pieces.append(QString());
        else
          pieces.last() += u' ';
        ++k;
        continue;
      }
    }
    pieces.last() += line[k];
  }
  return pieces;
}

namespace {

QStringList WrapTopWider(QStringList pieces, int LineBreak, const QString& split) {
  QStringList out;
  const int m = LineBreak < 2 ? 1 : 3 * LineBreak / 4;
  int M = LineBreak;
  for (QString& piece : pieces) {
    do {
      QString line;
      CutTextLineBefore(piece, split, m, line, M);
      out.append(line);
      M = std::max(static_cast<int>(line.size()), LineBreak / 3);
    } while (!piece.isEmpty());
  }
  return out;
}

QString Reversed(QString s) {
  std::reverse(s.begin(), s.end());
  return s;
}

}  // namespace

QStringList WrapPieces(const QStringList& pieces, E_Wrap_Style style, int LineBreak, const QString& split) {
  if (LineBreak <= 0) return pieces;
  QStringList out;
  switch (style) {
    case WS_SMART_EVEN:
      for (QString piece : pieces) {
        const int n = static_cast<int>(piece.size());
        const int t = n > LineBreak ? n / (n / LineBreak + 1) : n;
        do {
          QString line;
          CutTextLineNear(piece, split, t + 1, line, LineBreak);
          out.append(line);
        } while (!piece.isEmpty());
      }
      return out;
    case WS_TOP_WIDER: return WrapTopWider(pieces, LineBreak, split);
    case WS_BOTTOM_WIDER:
      // The mirror of the top-wider rule: wrapped from the end, the wider line comes last.
      for (const QString& piece : pieces) {
        QStringList lines = WrapTopWider({Reversed(piece)}, LineBreak, split);
        for (qsizetype k = lines.size() - 1; k >= 0; --k) out.append(Reversed(lines[k]));
      }
      return out;
    case WS_EOL_WORDWRAP:
      for (QString piece : pieces) {
        do {
          QString line;
          CutTextLineBefore(piece, split, std::max(LineBreak / 2, 1), line, LineBreak);
          out.append(line);
        } while (!piece.isEmpty());
      }
      return out;
    case WS_NO_WORDWRAP: break;
  }
  return pieces;
}
