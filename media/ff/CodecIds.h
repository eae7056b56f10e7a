#pragma once
// Codec names as profiles and stream settings write them ("codec=CODEC_ID_MP3").

#include <QString>

extern "C" {
#include <libavcodec/codec_id.h>
}

// Trimmed, upper-cased, without a leading "CODEC_ID_"; AV_CODEC_ID_NONE when unknown.
AVCodecID CodecIdFromName(const QString& text);
// The first name of the table (in name order) with that id; false when it has none.
bool CodecIdToName(AVCodecID id, QString& name);
