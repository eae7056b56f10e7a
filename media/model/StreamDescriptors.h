#pragma once
// Owned collections of encoder-side stream descriptors, searched by identity.

#include "media/model/OutputStreamDescriptor.h"
#include "media/model/StreamDescriptor.h"

template <class T>
class TStreamDescriptorsOf : public TCollectionOf<T> {
 public:
  explicit TStreamDescriptorsOf(TPersistent* Owner)
      : TCollectionOf<T>(Owner, [](TCollection& c) { return std::make_unique<T>(&c); }) {}

  // The first item with that identity; Item null and false when none has it.
  bool find(int64_t uid, T*& Item) const {
    for (int i = 0; i < this->Count(); ++i) {
      if (this->Items(i)->uid() == uid) {
        Item = this->Items(i);
        return true;
      }
    }
    Item = nullptr;
    return false;
  }
};

using TBase_inputStreams = TStreamDescriptorsOf<TBase_InputStream>;
using TBase_OutputStreams = TStreamDescriptorsOf<TBase_OutputStream>;
