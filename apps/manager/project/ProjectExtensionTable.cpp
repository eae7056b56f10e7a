// The media extensions every project knows, by group and type.
#include "apps/manager/project/FenwixProject.h"

namespace {

struct TExtRow {
  const char* ext;
  const char* longName;  // null: no description
  std::initializer_list<int> types;
};

struct TGroupRow {
  const char* description;
  std::initializer_list<TExtRow> rows;
};

QString Description(const TExtRow& r) {
  if (!r.longName) return {};
  // A long name that closes its own bracket goes on after it: "TS (MPEG transport stream) - video camera".
  const QString name = QString::fromLatin1(r.longName);
  return QString::fromLatin1(r.ext).toUpper() + QStringLiteral(" (") + name +
         (name.contains(QLatin1Char(')')) ? QString() : QStringLiteral(")"));
}

constexpr TGroupRow kGroups[] = {
    {"DVD Video Index file", {{"VIDEO_TS.IFO", "DVD Video index", {6}}}},
    {"Audio Files filter",
     {{"mp2", "Mpeg-1 Layer 2", {3}},
      {"mp3", "Mpeg-1 Layer 3", {3}},
      {"wma", "Windows Media Audio", {3}},
      {"ogg", "Ogg Vorbis", {3}},
      {"ape", "Monkey's Audio", {3}},
      {"mp1", "Mpeg-1 Layer 1", {3}},
      {"mp4", "Mpeg-1 Layer 4", {3}},
      {"mpga", "Mpeg audio", {3}},
      {"mpu", "Mpeg audio", {3}},
      {"mpa", "Mpeg audio", {3}},
      {"aac", "Advanced Audio Coding", {3}},
      {"ma4", "Mpeg-4 audio", {3}},
      {"flac", "Free Lossless Audio Codec", {3}},
      {"mpc", "Musepack", {3}},
      {"wav", "Wave", {3}},
      {"wave", "Wave", {3}},
      {"ac3", "Dolby Digital", {3}},
      {"dts", "Digital Theater Systems", {3}},
      {"aif", "Audio Interchange File Format", {3}},
      {"au", "Sun audio", {3}},
      {"mka", "Matroska audio", {3}},
      {"ra", "Real audio", {3}},
      {"ogg", nullptr, {3}},
      {"asf", "Advanced Systems Format", {3}},
      {"wv", "WavPack", {3}}}},
    {"AVI (Audio Video Interleave)", {{"avi", "Audio Video Interleave", {2}}}},
    {"MPEG (Motion Picture Expert Group)",
     {{"ps", "MPEG program stream", {2}},
      {"ts", "MPEG transport stream) - dvb-S, dvb-T", {2}},
      {"tod", "MPEG transport stream) - video camera", {2}},
      {"mpeg", "MPEG video", {2}},
      {"mpg", "MPEG video", {2}},
      {"m4v", "MPEG-4 video", {2}},
      {"dat", "Video CD", {2}},
      {"m2p", "MPEG-2 program stream", {2}}}},
    {"High definition video",
     {{"m2ts", "Blu-ray transport stream", {2}}, {"mts", "AVCHD transport stream", {2}}, {"evo", "HD DVD video", {2}}}},
    {"Matroska & Material eXchange Format", {{"mkv", "Matroska", {2}}, {"mxf", "Material eXchange Format", {2}}}},
    {"mpeg-4, quicktime",
     {{"mov", "QuickTime", {2}},
      {"mp4", "Mpeg-4", {2}},
      {"3gp", "3GPP", {2}},
      {"3g2", "3GPP2", {2}},
      {"m4a", "Mpeg-4 audio", {2, 3}}}},
    {"Windows media", {{"wm", "Windows Media", {2}}, {"wmv", "Windows Media Video", {2}}, {"asf", nullptr, {2}}}},
    {"Digital Video Recorder",
     {{"wmr", "Windows Media Recorder", {2}},
      {"dvr-ms", "Digital Video Recorder MicroSoft", {2}},
      {"tivo", "TiVo", {2}}}},
    {"X-Video", {{"xvid", "XviD", {2}}, {"Divx", "DivX", {2}}}},
    {"AviSynth script", {{"avs", "AviSynth script", {2}}}},
    {"Ogg vorbis & theora", {{"ogg", "Ogg", {2, 3}}, {"ogm", "Ogg Media", {2}}}},
    {"Macromedia Flash", {{"flv", "Flash Video", {2}}, {"swf", "Shockwave Flash", {2}}}},
    {"Nullsoft Video", {{"nsv", "Nullsoft Video", {2}}}},
    {"Real media [with support DLL]",
     {{"rm", "Real media", {2, 3}},
      {"ram", "Real media", {2, 3}},
      {"rv", "Real video", {2}},
      {"rmv", "Real video", {2}},
      {"rmvb", "Real video variable bit rate", {2}}}},
    {"DVD Video/Audio files types",
     {{"bup", nullptr, {6}},
      {"ifo", nullptr, {6}},
      {"vob", nullptr, {6}},
      {"aob", nullptr, {6}},
      {"mkb", nullptr, {6}}}},
    {"Blu-ray Video files types", {{"bdmv", nullptr, {7}}, {"clpi", nullptr, {7}}, {"mpls", nullptr, {7}}}},
};

}  // namespace

void TFenwixProject::RegisterExtensions() {
  for (const TGroupRow& g : kGroups) {
    TExtensiongroup* group = FExtensionFilter.RegisterExtensiongroup(QString::fromLatin1(g.description), nullptr);
    for (const TExtRow& r : g.rows)
      FExtensionFilter.RegisterExtension(QString::fromLatin1(r.ext), Description(r), MakeExtensionTypes(r.types), group,
                                         false);
  }
  // Stream files count in Blu-ray projects too; the entry keeps its first group.
  if (TExtensionEntry* m2ts = FExtensionFilter.FindExtensionEntry(QStringLiteral("m2ts")))
    m2ts->ExtensionTypes = MakeExtensionTypes({2, 7});
  FExtensionFilter.AllFilesString = QStringLiteral("All supported files");
  FExtensionFilter.AnyFilesString = QStringLiteral("Any file");
}
