#pragma once
// The 148 ID3v1 genre names of the extended list, numbers 0 to 147.

#include <QString>

constexpr int kId3GenreCount = 148;
// The name of a genre number; the number in decimal above 147.
QString Id3GenreName(int number);
// The number of a genre name, compared without regard to case; -1 when not listed.
int Id3GenreIndex(const QString& name);
