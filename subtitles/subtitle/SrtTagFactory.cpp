/*
 * Finds the tag at a position by letting a clone of each prototype try to parse it; the first
 * success wins.
 */
#include "subtitles/subtitle/SrtTagFactory.h"

#include "subtitles/subtitle/SrtFontTag.h"
#include "subtitles/subtitle/SsaTag.h"

std::unique_ptr<TSrtTag> TSrtTagFactory::parse(const QString& Text, int i) const {
  for (const auto& prototype : FPrototypes) {
    std::unique_ptr<TSrtTag> tag = prototype->Clone();
    if (tag->parse(Text, i)) return tag;
  }
  return nullptr;
}

const TSrtTagFactory& SrtTagFactory() {
  static const TSrtTagFactory factory = [] {
    TSrtTagFactory f;
    f.Check(std::make_unique<TSrtBRTag>());
    f.Check(std::make_unique<TSrtITag>());
    f.Check(std::make_unique<TSrtBTag>());
    f.Check(std::make_unique<TSrtUTag>());
    f.Check(std::make_unique<TSrtSTag>());
    f.Check(std::make_unique<TSrtFontTag>());
    f.Check(std::make_unique<TSrtNITag>());
    f.Check(std::make_unique<TSrtNBTag>());
    f.Check(std::make_unique<TSrtNUTag>());
    f.Check(std::make_unique<TSrtNSTag>());
    // TSsaTag accepts whatever runs up to a later "}", so it is registered last; ahead of the
    // others it could claim text that belongs to them.
    f.Check(std::make_unique<TSsaTag>());
    return f;
  }();
  return factory;
}
