#pragma once
// Line breaking of a block tree: the laid-out line table, breaking to a pixel width,
// and breaking to a number of characters by the style's wrap rule.

#include <QString>
#include <QStringList>
#include <vector>

#include "subtitles/subtitle/DrawContext.h"
#include "dvd/subtitlestyle/SubtitleEnums.h"

class TSrtBloc;

// Widths and heights of each line of a measured tree; lines gets LineCountOf entries.
void MeasureLines(std::vector<TLine>& lines, TSrtBloc& tree);
// Breaks blocks wider than the room left on their line, at a break character of the
// context where one fits, else at a character. Mode 1: a line is never given more
// room than the line before it used.
void WrapBlocksToWidth(TSrtBloc& tree, int width, const TDrawContext& context, int mode);
// The text without tags, one string per line.
QStringList CollectPlainLines(TSrtBloc& tree);
// Makes the tree break where the lines do.
void RewrapToLines(const QStringList& lines, TSrtBloc& tree);

// "\N" and "\n" of one plain line, as pieces, by wrap style; "\\" is one "\".
QStringList SplitHardBreaks(const QString& line, E_Wrap_Style style);
// The pieces wrapped to at most about LineBreak characters per line.
QStringList WrapPieces(const QStringList& pieces, E_Wrap_Style style, int LineBreak, const QString& SplitChars);
