#include "apps/engine/core/EngineExtensions.h"

#include <QStringList>

#include "apps/manager/project/ExtensionFilter.h"

namespace {

struct TEntry {
  const char* ext;
  const char* description;
  std::initializer_list<int> kinds;
};

// In registration order; an extension of two lists carries both kinds (the filter
// keeps one entry per extension).
const TEntry kEntries[] = {
    {"mp2", "MP2 (Mpeg-1 Layer 2)", {3}},
    {"mp3", "MP3 (Mpeg-1 Layer 3)", {3}},
    {"wma", "WMA (Windows Media Audio)", {3}},
    {"ogg", "OGG (Ogg Vorbis)", {3, 2}},
    {"ape", "APE (Monkey's Audio)", {3}},
    {"mp1", "MP1 (Mpeg-1 Layer 1)", {3}},
    {"mp4", "MP4 (Mpeg-1 Layer 4)", {3, 2}},
    {"mpga", "MPGA (Mpeg Audio)", {3}},
    {"mpu", "MPU (Mpeg Audio)", {3}},
    {"mpa", "MPA (Mpeg Audio)", {3}},
    {"aac", "AAC (Advanced Audio Coding)", {3}},
    {"ma4", "MA4 (Mpeg-4 Audio)", {3}},
    {"flac", "FLAC (Free Lossless Audio Codec)", {3}},
    {"mpc", "MPC (Musepack)", {3}},
    {"wav", "WAV (Riff Wave)", {3}},
    {"wave", "WAVE (Riff Wave)", {3}},
    {"ac3", "AC3 (Dolby Digital)", {3}},
    {"dts", "DTS (Digital Theater Systems)", {3}},
    {"aif", "AIF (Audio Interchange File)", {3}},
    {"au", "AU (Sun Audio)", {3}},
    {"mka", "MKA (Matroska Audio)", {3}},
    {"ra", "RA (Real Audio)", {3}},
    {"asf", "ASF (Advanced Systems Format)", {3, 2}},
    {"wv", "WV (WavPack)", {3}},
    {"avi", "AVI (Audio Video Interleave)", {2}},
    {"ps", "PS (MPEG program stream)", {2}},
    {"ts", "TS (MPEG transport stream) - dvb-S, dvb-T", {2}},
    {"tod", "TS (MPEG transport stream) - video camera", {2}},
    {"mpeg", "MPEG (Mpeg video)", {2}},
    {"mpg", "MPG (Mpeg video)", {2}},
    {"m4v", "M4V (Mpeg-4 video)", {2}},
    {"dat", "DAT (Video CD)", {2}},
    {"m2p", "M2P (MPEG program stream)", {2}},
    {"m2ts", "M2TS (BDAV Blu-Ray Video File)", {2}},
    {"mts", "MTS (AVCHD video)", {2}},
    {"evo", "EVO (HD DVD Video)", {2}},
    {"mkv", "MKV (Matroska Video)", {2}},
    {"mxf", "MXF (Material Exchange Format)", {2}},
    {"mov", "MOV (Quicktime)", {2}},
    {"3gp", "3GP (3GPP multimedia)", {2}},
    {"3g2", "3G2 (3GPP2 multimedia)", {2}},
    {"wm", "WM (Windows Media)", {2}},
    {"wmv", "WMV (Windows Media Video)", {2}},
    {"wmr", "WMR (Windows Media)", {2}},
    {"dvr-ms", "DVR-MS (Microsoft Digital Video Recording)", {2}},
    {"tivo", "TIVO (TiVo recording)", {2}},
    {"xvid", "XVID (XviD video)", {2}},
    {"Divx", "DIVX (DivX video)", {2}},
    {"avs", "AVS (AviSynth script)", {2}},
    {"ogm", "OGM (Ogg Media)", {2}},
    {"flv", "FLV (Flash Video)", {2}},
    {"swf", "SWF (Shockwave Flash)", {2}},
    {"nsv", "NSV (Nullsoft Streaming Video)", {2}},
    {"rv", "RV (Real Video)", {2}},
    {"rmv", "RMV (Real Media Video)", {2}},
    {"rmvb", "RMVB (Real Media Variable Bitrate)", {2}},
    {"bup", "", {2, 6}},
    {"ifo", "", {2, 6}},
    {"vob", "", {2, 6}},
    {"m4a", "M4A (Mpeg-4 Audio)", {3, 2}},
    {"rm", "RM (Real Media)", {3, 2}},
    {"ram", "RAM (Real Audio Metadata)", {3, 2}},
    {"aob", "", {6}},
    {"mkb", "", {6}},
};

}  // namespace

void RegisterFileExtensions(TExtensionFilter& filter) {
  TExtensiongroup* group = filter.RegisterExtensiongroup(QStringLiteral("General"), nullptr);
  for (const TEntry& e : kEntries)
    filter.RegisterExtension(QString::fromLatin1(e.ext), QString::fromLatin1(e.description),
                             MakeExtensionTypes(e.kinds), group, false);
}

QString AudioFileMask(const TExtensionFilter& filter) {
  return filter.BuildExtFilter(MakeExtensionTypes({2, 3}), fstNone, {foCompactByGroup}, nullptr);
}
