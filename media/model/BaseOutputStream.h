#pragma once
// An output stream of the output mapping as far as the input model needs it: the
// source stream at each position of the grid (null where none).

#include <vector>

#include "media/model/ModelCollection.h"

class TBase_stream;

class Tbase_output_stream : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;

  std::vector<TBase_stream*> input_sources;
};

class TTitleset_output;
