#pragma once
// The writers the default-writer boxes offer, each with its stable drive letter.

#include <QString>
#include <vector>

struct TTunerWriter {
  QString Text;
  char Letter = 0;
};

// The drive layer's writers over its best transport; none when it cannot connect.
std::vector<TTunerWriter> ListWriters();
