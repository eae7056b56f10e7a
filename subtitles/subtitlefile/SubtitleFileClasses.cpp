#include "subtitles/subtitlefile/SubtitleFileClasses.h"

#include "subtitles/subtitlefile/OpenSubtitleFile.h"
#include "subtitles/subtitlefile/SSaSubtitleFile.h"
#include "subtitles/subtitlefile/SubIdxSubtitleFile.h"
#include "subtitles/subtitlefile/SrtSubtitleFile.h"
#include "subtitles/subtitlefile/SubtitleCollection.h"

namespace {

template <class T>
TSubtitleFileClass ClassOf(const char* name) {
  return {QString::fromLatin1(name), &T::probe, [](TSubtitleFrameList* list) -> std::unique_ptr<TAbstractSubtitleFile> {
            return std::make_unique<T>(nullptr, list);
          }};
}

}  // namespace

void RegisterSubtitleFileClasses() {
  TSubtitleCollection::Register_Class(ClassOf<TSubIdxSubtitleFile>("TSubIdxSubtitleFile"));
  TSubtitleCollection::Register_Class(ClassOf<TSSaSubtitleFile>("TSSaSubtitleFile"));
  TSubtitleCollection::Register_Class(ClassOf<TOpenSubtitleFile>("TOpenSubtitleFile"));
  TSubtitleCollection::Register_Class(ClassOf<TSrtSubtitleFile>("TSrtSubtitleFile"));
}
