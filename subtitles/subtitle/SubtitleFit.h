#pragma once
// Whether a text fits a frame in a style, and the two ways of making it fit.

#include <QString>

class ITextMetrics;
class TTypeSettingEntry;

// metrics: how text is measured (null: Qt's text engine).
bool SubtitleTextFits(const QString& text, const TTypeSettingEntry& style, const ITextMetrics* metrics = nullptr);
// Removes characters from the end until the text fits; true when text remains.
bool TruncateSubtitleText(QString& text, const TTypeSettingEntry& style, const ITextMetrics* metrics = nullptr);
// Lowers the style's font size a point at a time until the text fits or the size is
// below 3; true when the final size is above 2. The style keeps the reduced size.
bool ShrinkSubtitleFont(const QString& text, TTypeSettingEntry& style, const ITextMetrics* metrics = nullptr);
