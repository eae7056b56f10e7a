#pragma once
// A session that the chosen file systems cannot describe. The limit it meets lets a
// caller name the way out (UDF for a file of 4 GiB or more, UDF only for a tree with
// more folders than a path table can number).

#include <string>

#include "platform/base/QelError.h"

class ELayoutRefused : public EQelBadInput {
 public:
  enum TLimit { LR_FILE_OF_4GIB, LR_FOLDER_COUNT };
  ELayoutRefused(TLimit limit, const std::string& what) : EQelBadInput(what), FLimit(limit) {}
  TLimit Limit() const { return FLimit; }

 private:
  TLimit FLimit;
};
