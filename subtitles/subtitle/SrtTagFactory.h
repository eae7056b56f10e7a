#pragma once
// The tag prototypes, asked in their registration order at each "<" or "{" of a text.
// Recognition works on a fresh clone of each prototype, so the prototypes never change
// and any number of threads can typeset at once.

#include <memory>
#include <vector>

#include "subtitles/subtitle/SrtTag.h"

class TSrtTagFactory {
 public:
  void Check(std::unique_ptr<TSrtTag> tag) { FPrototypes.push_back(std::move(tag)); }
  // The first tag recognised at i (0-based), with the attributes of this occurrence;
  // null when none is.
  std::unique_ptr<TSrtTag> parse(const QString& Text, int i) const;

 private:
  std::vector<std::unique_ptr<TSrtTag>> FPrototypes;
};

// The process's factory: the ten SubRip tags, then the SubStation override block.
const TSrtTagFactory& SrtTagFactory();
