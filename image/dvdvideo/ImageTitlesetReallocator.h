#pragma once
// The title-set map of a VIDEO_TS folder inside an ISO image: sizes and absolute
// start sectors from the image's file entries, IFOs read from the image.

#include "dvd/titleset/TitleSetReAllocator.h"
#include "image/tree/DirEntry.h"

class TImageTitlesetReallocator : public TTitleSetReAllocator {
 public:
  // Dir (not owned) is the image's VIDEO_TS folder; null gives the folder form over IsoImage.
  TImageTitlesetReallocator(TDirEntry* Dir, const QString& IsoImage);

  void Update() override;
  // Null when the image holds no such IFO.
  std::unique_ptr<TIfo> GetIFO(int TsIndex) override;

 private:
  const TFileEntry* Entry(const QString& name) const;
  int64_t EntrySectors(const QString& name) const;

  TDirEntry* FDirEntry;
  QString FIsoImage;
};
