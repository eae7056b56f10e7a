#pragma once
// The average character cell of a style, measured over the 52 Latin letters.

#include <QSize>

class ITextMetrics;
class TTypeSettingEntry;

QSize GetRecommendedSize(const TTypeSettingEntry& style, const ITextMetrics& metrics);
