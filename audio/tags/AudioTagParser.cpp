#include "audio/tags/AudioTagParser.h"

#include <QFileInfo>
#include <algorithm>

#include "audio/tags/ApeV2Tag.h"
#include "audio/tags/AsfTag.h"
#include "audio/tags/FlacTag.h"
#include "audio/tags/Id3V1Tag.h"
#include "audio/tags/Id3V2Tag.h"
#include "audio/tags/OggTag.h"
#include "foundation/streams/QelFileStream.h"

namespace {
template <class T>
std::unique_ptr<TAudioTag> Make(TAudioTagList* list) {
  return std::make_unique<T>(list);
}
}  // namespace

void TAudioTagParser::SetFilename(const QString& aFilename) {
  FTags.Clear();
  FBestTag = nullptr;
  FFilename = aFilename;
  if (!QFileInfo(aFilename).isFile()) return;
  const std::unique_ptr<TQelFileStream> file = TQelFileStream::Create_to_read(aFilename);
  if (file && file->Opened()) ReadTags(*file);
}

void TAudioTagParser::ReadTags(TStream& S) {
  FTags.Clear();
  FBestTag = nullptr;
  using TMaker = std::unique_ptr<TAudioTag> (*)(TAudioTagList*);
  static constexpr TMaker kOrder[] = {Make<TId3V1Tag>, Make<TId3V2Tag>, Make<TAsfTag>,
                                      Make<TOggTag>,   Make<TAPEV2Tag>, Make<TFlacTag>};
  for (TMaker make : kOrder) {
    std::unique_ptr<TAudioTag> tag = make(&FTags);
    if (!tag->Probe(S) || !tag->Decode(S)) continue;
    TAudioTag* added = FTags.Add(std::move(tag));
    if (!FBestTag || added->Priority() > FBestTag->Priority()) FBestTag = added;
  }
}

QString TAudioTagParser::PropAsString(const QString& Name) const {
  if (!FBestTag) return {};
  QString v = FBestTag->GetPropAsString(Name);
  for (int i = 0; v.isEmpty() && i < FTags.Count(); ++i)
    if (FTags.Items(i) != FBestTag) v = FTags.Items(i)->GetPropAsString(Name);
  return v;
}

int TAudioTagParser::PropAsInt(const QString& Name) const {
  bool ok = false;
  const int v = PropAsString(Name).trimmed().toInt(&ok);
  return ok ? v : 0;
}

TDateTime TAudioTagParser::PropAsDateTime(const QString& Name) const {
  return FBestTag ? FBestTag->GetPropAsDate(Name) : 0;
}

bool TAudioTagParser::RemoveAttributes(TAudioTagSet TagMask) {
  std::vector<TAudioTag*> strip;
  for (int i = 0; i < FTags.Count(); ++i)
    if (TagMask & TagBit(FTags.Items(i)->TagFormat())) strip.push_back(FTags.Items(i));
  if (strip.empty()) return false;
  const std::unique_ptr<TQelFileStream> file = TQelFileStream::Create_to_write(FFilename);
  if (!file || !file->Opened()) return false;
  // From the end of the file backwards, so that no strip moves a tag still to strip.
  std::sort(strip.begin(), strip.end(), [](TAudioTag* a, TAudioTag* b) { return a->Position() > b->Position(); });
  bool result = false;
  for (TAudioTag* tag : strip) result = tag->Strip(*file, *file);
  return result;
}
