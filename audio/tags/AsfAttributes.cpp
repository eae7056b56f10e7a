#include "audio/tags/AsfAttributes.h"

namespace {
struct TWMAAttrRec {
  const char* Wma;
  const char* Generic;
};

constexpr TWMAAttrRec kAttributes[] = {
    {"Author", "ARTIST"}, {"Title", "TITLE"}, {"WM/AlbumArtist", "ARTIST"},
    {"WM/ContentDistributor", "DISTRIBUTOR"}, {"WM/Genre", "GENRE"}, {"WM/MCDI", "MCDI"},
    {"WM/MediaClassPrimaryID", "MEDIACLASSPRIMARYID"}, {"WM/MediaPrimaryClassID", "MEDIACLASSPRIMARYID"},
    {"WM/MediaClassSecondaryID", "MEDIACLASSSECONDARYID"}, {"WM/MediaSecondaryClassID", "MEDIACLASSSECONDARYID"},
    {"WM/Provider", "PROVIDER"}, {"WM/TrackNumber", "TRACKNUMBER"}, {"Copyright", "COPYRIGHT"},
    {"WM/Composer", "COMPOSER"}, {"WM/EncodingTime", "ENCODINGTIME"}, {"WM/Language", "LANGUAGE"},
    {"WM/ParentalRating", "PARENTALRATING"}, {"WM/Producer", "PRODUCER"}, {"WM/ToolName", "TOOLNAME"},
    {"WM/ToolVersion", "TOOLVERSION"}, {"WM/WMCollectionGroupID", "COLLECTIONGROUPID"},
    {"WM/WMCollectionID", "COLLECTIONID"}, {"WM/WMContentID", "CONTENTID"}, {"WM/WRITER", "WRITER"},
    {"Description", "DESCRIPTION"}, {"WM/AuthorURL", "AUTHORURL"}, {"WM/BeatsPerMinute", "BPM"},
    {"WM/Conductor", "CONDUCTOR"}, {"WM/ContentGroupDescription", "CONTENTGROUPDESC"},
    {"WM/EncodedBy", "ENCODER"}, {"WM/EncodingSettings", "ENCODINGSETTINGS"}, {"WM/InitialKey", "INITIALKEY"},
    {"WM/Lyrics", "LYRICS"}, {"WM/Lyrics_Synchronised", "LYRICSSYNC"}, {"WM/Mood", "MOOD"},
    {"WM/PartOfSet", "PARTOFSET"}, {"WM/Period", "PERIOD"}, {"WM/Picture", "PICTURE"},
    {"WM/PromotionUrl", "URL"}, {"WM/Publisher", "PUBLISHER"}, {"WM/Subtitle", "SUBTITLE"},
    {"WM/UniqueFileIdentifier", "UFI"}, {"WM/UserWebURL", "USERURL"}, {"Rating", "RATING"},
    {"Duration", "DURATION"}, {"Bitrate", "BITRATE"}, {"Seekable", "SEEKABLE"}, {"Stridable", "STRIDABLE"},
    {"Broadcast", "BROADCAST"}, {"Use_DRM", "USEDRM"}, {"DRM_Flags", "DRMFLAGS"}, {"DRM_Level", "DRMLEVEL"},
    {"Is_Protected", "PROTECTED"}, {"Is_Trusted", "TRUSTED"}, {"Signature_Name", "SIGNATURE"},
    {"HasAudio", "HASAUDIO"}, {"HasImage", "HASIMAGE"}, {"HasScript", "HASSCRIPT"}, {"HasVideo", "HASVIDEO"},
    {"CurrentBitrate", "BITRATE"}, {"OptimalBitrate", "OPTIMALBITRATE"}, {"WM/AlbumTitle", "ALBUM"},
    {"WM/Track", "TRACK"}, {"WM/AlbumCoverURL", "COVERWEB"}, {"WM/Genre", "GENRE"}, {"WM/Year", "YEAR"},
    {"WM/GenreID", "GENREID"}, {"BannerImageType", "BANNERIMAGETYPE"}, {"BannerImageData", "BANNERIMAGE"},
    {"BannerImageURL", "BANNERIMAGEWEB"}, {"CopyrightURL", "COPYRIGHTWEB"}, {"NSC_Name", "RADIONAME"},
    {"NSC_Address", "RADIOADDRESS"}, {"NSC_Phone", "RADIOPHONE"}, {"NSC_Email", "RADIOEMAIL"},
    {"NSC_Description", "RADIODESCRIPTION"},
};
}  // namespace

QString WmaAttributeName(const QString& Generic) {
  for (const TWMAAttrRec& row : kAttributes)
    if (Generic == QLatin1String(row.Generic)) return QString::fromLatin1(row.Wma);
  return {};
}
