/*
 * Implements the common part of the encoder-side stream descriptions: identity, copying and
 * properties read as text. Property queries go through Qt's meta-object, so the Q_PROPERTY list
 * decides which names exist. The owning file is reached through the collection, so a stream on its
 * own has none.
 */
#include "media/model/StreamDescriptor.h"

#include <QMetaProperty>

#include "media/model/FileDescriptor.h"
#include "media/model/UidGenerator.h"

namespace {

// Booleans and lists are handled apart because toString would give lower-case "true" and, for a
// list, nothing unless it holds exactly one string.
QString PropertyText(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QStringList: return value.toStringList().join(QLatin1Char('\n'));
    default: return value.toString();
  }
}

}  // namespace

TBase_AVStream::TBase_AVStream(TCollection* Collection) : TCollectionItem(Collection) {}

TBase_AVStream::~TBase_AVStream() = default;

void TBase_AVStream::gen_uid() {
  TUidGenerator& generator = EncoderUidGenerator();
  uint64_t low = generator.Next();
  uint64_t high = generator.Next();
  // A first draw of 1 and a second of 2 give 0x200000001; a second draw with its top bit set makes
  // the uid negative.
  Fuid = static_cast<int64_t>(low | (high << 32));
}

bool TBase_AVStream::Better_Than(const TBase_AVStream*) const { return false; }

TInformationTypeArray TBase_AVStream::Getinfo_types() const { return {}; }

QString TBase_AVStream::information_prefix() const {
  // 10 gives "stream#0A"; two digits are a minimum, and the unsigned cast turns -1 into
  // "stream#FFFFFFFF".
  return QStringLiteral("stream#") +
         QStringLiteral("%1").arg(static_cast<uint32_t>(Fstream_id), 2, 16, QLatin1Char('0')).toUpper();
}

QString TBase_AVStream::Getinformation(const QString& info_type) const {
  const QString prefix = information_prefix();
  if (!info_type.startsWith(prefix)) return {};
  const QString name = info_type.mid(prefix.size());
  const QMetaObject* meta = metaObject();
  // Only the published properties: QObject's own are not the stream's.
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    QMetaProperty property = meta->property(i);
    if (name.compare(QLatin1String(property.name()), Qt::CaseInsensitive) == 0)
      return PropertyText(property.read(this));
  }
  return {};
}

void TBase_AVStream::AssignTo(TPersistent& Dest) const {
  auto* dest = dynamic_cast<TBase_AVStream*>(&Dest);
  if (!dest) return;
  dest->Ftime_offset = Ftime_offset;
  dest->Flink_uid = Flink_uid;
  // The copy keeps the source's identity; a caller that wants a new one has to call gen_uid
  // afterwards.
  dest->Fuid = Fuid;
  dest->Fiso639_2 = Fiso639_2;
  dest->Fstream_id = Fstream_id;
  dest->Fduration = Fduration;
  dest->Fcodec_id = Fcodec_id;
  dest->Fdescription = Fdescription;
  dest->Fcopy = Fcopy;
  dest->Fcodec_type = Fcodec_type;
  dest->Funsupported = Funsupported;
  dest->Fdiscard = Fdiscard;
}

TBase_AVFile* TBase_AVStream::AVfile() const {
  return Collection() ? dynamic_cast<TBase_AVFile*>(Collection()->Owner()) : nullptr;
}
