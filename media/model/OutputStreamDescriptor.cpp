/*
 * Lists the information names for a stream's media type and answers queries by those names. Both
 * methods build the same prefix from the stream id, so a listed name can be passed straight back
 * as a query.
 */
#include "media/model/OutputStreamDescriptor.h"

#include "foundation/locale/LanguageTable.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

QStringList InformationNames(int32_t codec_type) {
  switch (codec_type) {
    case AVMEDIA_TYPE_VIDEO: return {"description", "codec_id", "resolution", "aspect_ratio", "frame_rate", "bit_rate"};
    case AVMEDIA_TYPE_AUDIO:
      return {"description", "codec_id", "language", "iso639_1", "iso639_2", "channels", "sample_rate", "bit_rate"};
    case AVMEDIA_TYPE_SUBTITLE: return {"description", "codec_id", "language", "iso639_1", "iso639_2"};
    default: return {};
  }
}

}  // namespace

TInformationTypeArray TBase_OutputStream::Getinfo_types() const {
  TInformationTypeArray types;
  for (const QString& name : InformationNames(Fcodec_type)) types << information_prefix() + QLatin1Char('.') + name;
  return types;
}

QString TBase_OutputStream::Getinformation(const QString& info_type) const {
  const QString prefix = information_prefix() + QLatin1Char('.');
  if (!info_type.startsWith(prefix)) return {};
  // With stream_id 1, "stream#01.language" leaves "language".
  const QString name = info_type.mid(prefix.size());
  if (name == QLatin1String("description")) return Fdescription;
  if (name == QLatin1String("codec_id")) return Fcodec_id;
  // Past this point the names concern language, which a video stream does not answer.
  if (Fcodec_type != AVMEDIA_TYPE_AUDIO && Fcodec_type != AVMEDIA_TYPE_SUBTITLE) return {};
  if (name == QLatin1String("iso639_2")) return Fiso639_2;
  const TISO639_Table& row = Iso639ByCode(Fiso639_2);
  if (name == QLatin1String("language")) return row.Name.toString();
  // A row without a two-letter code starts with a zero character; length 0 then yields an empty
  // string.
  if (name == QLatin1String("iso639_1")) return QString::fromLatin1(row.Iso639_1, row.Iso639_1[0] ? 2 : 0);
  return {};
}
