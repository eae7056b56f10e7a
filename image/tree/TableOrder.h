#pragma once
// The entries of every folder's ISO 9660 or Joliet directory table in record order,
// folder after folder as the layout walks the tree. The layout sorts each folder once
// and the writing reads the same order back, so no folder is sorted twice; it lives
// only from the layout to the end of the table writing.

#include <cstddef>
#include <vector>

class TBaseEntry;

struct TTableOrder {
  std::vector<TBaseEntry*> Entries;
  std::size_t Next = 0;  // where the writing takes the next folder's entries
};
