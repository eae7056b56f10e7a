#pragma once
// The names in use in one folder's table, and the one rule that makes a taken name
// distinct in ISO 9660, Joliet and UDF alike: "~n" before the extension (the part from
// the last "."), the stem cut so that the whole stays within what the file system
// allows. An empty name becomes "_".

#include <QByteArray>
#include <QSet>
#include <QString>
#include <algorithm>
#include <map>
#include <tuple>

#include "image/udf/UdfPrimitives.h"

struct TNameLimits {
  bool KeepExtension = false;  // files keep the part from their last "."
  qsizetype MaxStem = 0;       // characters before the extension
  qsizetype MaxTotal = 0;      // characters of the whole name
};

namespace unique_names_detail {

template <class Text>
Text WithSuffix(const Text& name, int n, const TNameLimits& limits) {
  const qsizetype dot = limits.KeepExtension ? name.lastIndexOf('.') : -1;
  const Text stem = dot >= 0 ? name.left(dot) : name;
  const Text ext = dot >= 0 ? name.mid(dot) : Text();
  const Text suffix = Text("~") + Text::number(n);
  const qsizetype room = std::min(limits.MaxStem, limits.MaxTotal - ext.size()) - suffix.size();
  return LeftKeepingPairs(stem, room) + suffix + ext;
}

}  // namespace unique_names_detail

template <class Text>
class TUniqueNames {
 public:
  // wanted when it is free, else its first free "~n" form; either is then in use.
  // Names only ever join the set, so every "~n" below a base's next number is still
  // taken: searching from there gives the same name in linear time over a folder.
  Text Claim(const Text& wanted, const TNameLimits& limits) {
    const Text base = wanted.isEmpty() ? Text("_") : wanted;
    Text name = base;
    if (FUsed.contains(name)) {
      int& n = FNext[{base, limits.KeepExtension, limits.MaxStem, limits.MaxTotal}];
      if (n < 1) n = 1;
      for (name = unique_names_detail::WithSuffix(base, n, limits); FUsed.contains(name);)
        name = unique_names_detail::WithSuffix(base, ++n, limits);
      ++n;
    }
    FUsed.insert(name);
    return name;
  }

 private:
  QSet<Text> FUsed;
  std::map<std::tuple<Text, bool, qsizetype, qsizetype>, int> FNext;  // next "~n" to try
};
