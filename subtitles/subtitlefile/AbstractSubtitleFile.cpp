/*
 * Keeps what subtitle readers have in common: streams, palette, play resolution, default language
 * and the source bytes. A load starts with the base Load, which zeroes the counts; the reader then
 * takes its bytes from ReadSource and counts entries in the streams, which Tot_Entries adds up and
 * Loaded tests. BuildFrameList swaps the target list and runs the virtual Load again. A filled
 * memory stream goes before the file on disk in ReadSource and makes Loaded true, while the
 * methods that deal with file names and existence look at Ffile_name alone.
 */
#include "subtitles/subtitlefile/AbstractSubtitleFile.h"

#include <QFile>
#include <QFileInfo>

#include "dvd/subtitlestyle/TypeSettingList.h"
#include "foundation/locale/LanguageTable.h"
#include "foundation/streams/FileCluster.h"
#include "foundation/system/LongPath.h"

namespace {

// Other lengths pass unchanged, so a three-letter code and an empty string stay as they are.
QString LanguageCode(const QString& value) { return value.size() == 2 ? GetIso639_2Code(value) : value; }

}  // namespace

TAbstractSubtitleFile::TAbstractSubtitleFile(TCollection* Collection, TSubtitleFrameList* FrameList)
    : TBase_av_file(Collection),
      FFrameList(FrameList),
      Finternal_Palette(std::make_unique<TSub_Palette>()),
      FStreams(
          std::make_unique<Tinput_streams>(this, [](TCollection& c) { return std::make_unique<Tinput_stream>(&c); })) {
  Fav_file_type = AVF_SUBTITLE;
  const TISO639_Table& user = GetUserDefaultIso639();
  // The length is fixed at 3, so no closing zero is needed. An lcid of 0 leaves the default
  // language empty.
  fdefault_language = QString::fromLatin1(user.Iso639_2, 3).trimmed();
  if (user.lcid == 0) fdefault_language.clear();
}

TAbstractSubtitleFile::~TAbstractSubtitleFile() = default;

int TAbstractSubtitleFile::probe(const QString&, const QString& FileExt, int, const char*,
                                 const QString& Default_file_extension) {
  const QString ext = FileExt.startsWith(u'.') ? FileExt.mid(1).toLower() : FileExt.toLower();
  // An empty list splits into one empty item, which an empty extension would match.
  if (ext.isEmpty()) return 0;
  // Whole items of the list: "a" is not an extension of "ssa;ass".
  return Default_file_extension.toLower().split(u';').contains(ext) ? 50 : 0;
}

// The memory stream is kept, so Loaded() stays true while it holds data.
void TAbstractSubtitleFile::Clear() {
  FInvalid_Entries = FBuilt_entries = 0;
  FStreams->Clear();
  Ffile_name.clear();
}

bool TAbstractSubtitleFile::Load(uint32_t) {
  Fduration_from_file = 0;
  for (int i = 0; i < FStreams->Count(); ++i) FStreams->Items(i)->Setnum_entries(0);
  return false;
}

bool TAbstractSubtitleFile::AllFileExists() const { return GetFileSizeLong(Ffile_name) > 0; }

bool TAbstractSubtitleFile::ContainsFile(const QString& name) const {
  return name.compare(Ffile_name, Qt::CaseInsensitive) == 0;
}

int TAbstractSubtitleFile::GetFileList(TFileCluster& Cluster) const {
  Cluster.Clear();
  Cluster.AddFileAtom(Ffile_name);
  return 1;
}

// The pointer is kept and later loads use it too, so list has to outlive them.
bool TAbstractSubtitleFile::BuildFrameList(TSubtitleFrameList* list, uint32_t aCodePage) {
  FFrameList = list;
  return Load(aCodePage);
}

TBase_stream* TAbstractSubtitleFile::base_stream(int Index) const { return FStreams->Items(Index); }

int TAbstractSubtitleFile::Getbase_stream_count() const { return FStreams->Count(); }

QString TAbstractSubtitleFile::GetInfoText(int kind) const {
  if (kind >= 100 && kind < 150) {
    const Tinput_stream* s = FStreams->Items(kind - 100);
    // Microseconds to milliseconds, cut toward zero: 1500999 gives 1500.
    return s ? QString::number((s->Pts_Offset() + s->delay()) / 1000) : QString();
  }
  return TBase_av_file::GetInfoText(kind);
}

void TAbstractSubtitleFile::AssignTo(TPersistent& Dest) const {
  TBase_av_file::AssignTo(Dest);
  // A destination of another class gets just the base part. Of the members declared in this class,
  // only the streams are copied.
  if (auto* file = dynamic_cast<TAbstractSubtitleFile*>(&Dest)) file->FStreams->Assign(*FStreams);
}

void TAbstractSubtitleFile::SetPlayResX(int value) {
  FPlayResX = value;
  for (int i = 0; i < TypeSettings().Count(); ++i) {
    TTypeSettingEntry* s = TypeSettings().Items(i);
    s->ScaleRenderResolution(value, s->RenderResY());
  }
}

void TAbstractSubtitleFile::SetPlayResY(int value) {
  FPlayResY = value;
  for (int i = 0; i < TypeSettings().Count(); ++i) {
    TTypeSettingEntry* s = TypeSettings().Items(i);
    s->ScaleRenderResolution(s->RenderResX(), value);
  }
}

void TAbstractSubtitleFile::Setdefault_language(const QString& value) { fdefault_language = LanguageCode(value); }

bool TAbstractSubtitleFile::Loaded() const { return Tot_Entries() > 0 || !FMemory_Stream.isEmpty(); }

int TAbstractSubtitleFile::Tot_Entries() const {
  int total = 0;
  for (int i = 0; i < FStreams->Count(); ++i) total += FStreams->Items(i)->num_entries();
  return total;
}

bool TAbstractSubtitleFile::ReadSource(QByteArray& data) const {
  if (!FMemory_Stream.isEmpty()) {
    data = FMemory_Stream;
    return true;
  }
  QFile file(Ffile_name);
  if (!file.open(QIODevice::ReadOnly)) return false;
  data = file.readAll();
  // readAll cannot report an error itself, so the device is asked; an empty file succeeds with no
  // data.
  return file.error() == QFileDevice::NoError;
}
