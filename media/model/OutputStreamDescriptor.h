#pragma once
// An output stream of an encoding job; the encoder's own stream class derives from it.
// It lists and answers the information a view shows for its media type.

#include "media/model/StreamDescriptor.h"

class TBase_OutputStream : public TBase_AVStream {
  Q_OBJECT
  Q_PROPERTY(bool default_stream READ default_stream WRITE Setdefault_stream)

 public:
  using TBase_AVStream::TBase_AVStream;

  // prefix + "." + name for the names of the stream's media type.
  TInformationTypeArray Getinfo_types() const override;
  // Answers description and codec_id, and for audio and subtitles the language's name,
  // its two-letter code and the stored three-letter code; other names give "".
  QString Getinformation(const QString& info_type) const override;

  bool default_stream() const { return Fdefault_stream; }
  void Setdefault_stream(bool value) { Fdefault_stream = value; }

 protected:
  bool Fdefault_stream = false;
};
