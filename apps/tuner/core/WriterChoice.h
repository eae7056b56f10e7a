#pragma once
// The default-writer boxes: the first item ("Prompt me to select the write to use")
// carries no drive letter (0), every other item its writer's letter.

#include <QList>

// The letter of item index (the first item when index is -1); 0 when there is no such item.
char GetComboWriter(const QList<char>& letters, int index);
// The first item whose letter is letter, case ignored; the first item for 0 or no match.
// -1 for an empty list.
int SelectComboWriter(const QList<char>& letters, char letter);
