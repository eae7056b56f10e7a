#pragma once
// The streams of an input file, in container order.

#include <QString>

#include "media/model/InputStream.h"

class Tinput_streams : public TCollectionOf<Tinput_stream> {
 public:
  using TCollectionOf<Tinput_stream>::TCollectionOf;

  // The first stream whose stream_index is id; Stream null and false when none.
  bool Find_stream_by_id(int32_t id, Tinput_stream*& Stream) const;
  // The same as a pointer, null when none.
  Tinput_stream* Stream_by_index(int32_t id) const;

  QString title() const { return Ftitle; }
  void Settitle(const QString& value) { Ftitle = value; }

 private:
  QString Ftitle;
};
