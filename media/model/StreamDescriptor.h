#pragma once
// The encoder side's description of one stream: its identity, the identity of the
// stream it is linked to, language, codec by name and flags, with information queries
// by name for display ("stream#01.language").

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "media/model/ModelCollection.h"

class TBase_AVFile;

using TInformationTypeArray = QStringList;

class TBase_AVStream : public QObject, public TCollectionItem {
  Q_OBJECT
  Q_PROPERTY(qint64 uid READ uid WRITE Setuid)
  Q_PROPERTY(qint64 link_uid READ link_uid WRITE Setlink_uid)
  Q_PROPERTY(QString codec_id READ codec_id WRITE Setcodec_id)
  Q_PROPERTY(int stream_id READ stream_id WRITE Setstream_id)
  Q_PROPERTY(QString description READ description WRITE Setdescription)
  Q_PROPERTY(QString iso639_2 READ iso639_2 WRITE Setiso639_2)
  Q_PROPERTY(bool unsupported READ unsupported WRITE Setunsupported)
  Q_PROPERTY(bool discard READ discard WRITE Setdiscard)
  Q_PROPERTY(bool copy READ copy WRITE Setcopy)
  Q_PROPERTY(QStringList options READ options WRITE Setoptions)
  Q_PROPERTY(double time_offset READ time_offset WRITE Settime_offset)
  Q_PROPERTY(double duration READ duration WRITE Setduration)

 public:
  explicit TBase_AVStream(TCollection* Collection = nullptr);
  ~TBase_AVStream() override;

  // Two draws of the encoder side's generator, the first the low half.
  void gen_uid();
  bool is_discarded() const { return Fdiscard || (Funsupported && !Fcopy); }

  virtual bool Better_Than(const TBase_AVStream* BS) const;
  virtual TInformationTypeArray Getinfo_types() const;
  // The published property named by the rest of info_type after this stream's
  // prefix, as text; empty without the prefix or for an unknown name.
  virtual QString Getinformation(const QString& info_type) const;
  TInformationTypeArray info_types() const { return Getinfo_types(); }
  // "stream#" and stream_id as two upper-case hexadecimal digits.
  QString information_prefix() const;

  void AssignTo(TPersistent& Dest) const override;

  // The owner of the stream's collection, when it is a file descriptor.
  TBase_AVFile* AVfile() const;
  void* opaque() const { return Fopaque; }
  void Setopaque(void* value) { Fopaque = value; }

  qint64 uid() const { return Fuid; }
  void Setuid(qint64 value) { Fuid = value; }
  qint64 link_uid() const { return Flink_uid; }
  void Setlink_uid(qint64 value) { Flink_uid = value; }
  QString codec_id() const { return Fcodec_id; }
  void Setcodec_id(const QString& value) { Fcodec_id = value; }
  int stream_id() const { return Fstream_id; }
  void Setstream_id(int value) { Fstream_id = value; }
  QString description() const { return Fdescription; }
  void Setdescription(const QString& value) { Fdescription = value; }
  QString iso639_2() const { return Fiso639_2; }
  void Setiso639_2(const QString& value) { Fiso639_2 = value; }
  bool unsupported() const { return Funsupported; }
  void Setunsupported(bool value) { Funsupported = value; }
  bool discard() const { return Fdiscard; }
  void Setdiscard(bool value) { Fdiscard = value; }
  bool copy() const { return Fcopy; }
  void Setcopy(bool value) { Fcopy = value; }
  QStringList options() const { return Foptions; }
  void Setoptions(const QStringList& value) { Foptions = value; }
  double time_offset() const { return Ftime_offset; }
  void Settime_offset(double value) { Ftime_offset = value; }
  double duration() const { return Fduration; }
  void Setduration(double value) { Fduration = value; }
  // FFmpeg media type: 0 video, 1 audio, 3 subtitle; -1 until set.
  int32_t codec_type() const { return Fcodec_type; }
  void Setcodec_type(int32_t value) { Fcodec_type = value; }

 protected:
  double Ftime_offset = 0;
  int64_t Flink_uid = 0;
  int64_t Fuid = 0;
  void* Fopaque = nullptr;
  QString Fiso639_2;
  int32_t Fstream_id = 0;
  double Fduration = 0;
  QString Fcodec_id;
  QString Fdescription;
  bool Fcopy = false;
  int32_t Fcodec_type = -1;
  bool Funsupported = false;
  bool Fdiscard = false;
  QStringList Foptions;  // codec options, name=value lines
};

class TBase_OutputStream;

class TBase_InputStream : public TBase_AVStream {
  Q_OBJECT
 public:
  using TBase_AVStream::TBase_AVStream;
  TBase_OutputStream* output_stream() const { return nullptr; }
};
