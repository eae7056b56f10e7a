#pragma once
// The title-set map of a VIDEO_TS folder inside an ISO image: sizes and absolute
// start sectors from the image's file entries, IFOs read from the image. An authoring
// tool may pad between title sets, so nothing is assumed to lie end to end; before a
// break is proposed, the IFOs' sector fields are compared with where the files lie.

#include "dvd/titleset/TitleSetReAllocator.h"
#include "image/tree/DirEntry.h"

class TImageTitlesetReallocator : public TTitleSetReAllocator {
 public:
  // Dir (not owned) is the image's VIDEO_TS folder; null gives the folder form over IsoImage.
  TImageTitlesetReallocator(TDirEntry* Dir, const QString& IsoImage);

  void Update() override;
  // Null when the image holds no such IFO.
  std::unique_ptr<TIfo> GetIFO(int TsIndex) override;

 protected:
  QString LayoutProblem() override;

 private:
  const TFileEntry* Entry(const QString& name) const;
  int64_t EntrySectors(const QString& name) const;
  // Fills title set i from its files; false when it has no IFO.
  bool MapTitleSet(int i);
  // Title VOBs 1 to 9 of set i must follow each other as one run of sectors, which
  // the VOBU addresses count from; the first that does not is noted.
  void CheckTitleVobRun(int i);
  // The VMG's title search pointers and each set's title VOB field against the files.
  QString IfoProblem();

  TDirEntry* FDirEntry;
  QString FIsoImage;
  QString FFileProblem;
};
