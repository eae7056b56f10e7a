#pragma once
// Reads the Vorbis comment header of the first logical stream of an Ogg file: the
// pages are walked and their segments joined into packets until the second packet
// (the comment header) is complete.

#include <QByteArray>
#include <QStringList>
#include <optional>

class TStream;

struct TVorbisComments {
  QByteArray Vendor;
  QList<QByteArray> Comments;  // each of the form key=value, UTF-8
};

// nullopt when the stream is not Ogg Vorbis or its headers are broken.
std::optional<TVorbisComments> ReadOggVorbisComments(TStream& S);
