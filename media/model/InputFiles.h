#pragma once
// The media files of the input model.

#include <QString>

#include "media/model/BaseAvFiles.h"
#include "media/model/InputFile.h"

class Tinput_files : public TBase_av_files {
 public:
  using TBase_av_files::TBase_av_files;
  explicit Tinput_files(TPersistent* AOwner, TTitleset_output* Output = nullptr);

  // Null when the item is not an input file.
  Tinput_file* Files(int Index) const;
  // The first file of that name (case-sensitive); null when none.
  Tinput_file* Find_File(const QString& name) const;
  TFileAtom* find_bad_file() const;
  // Deletes every unused file; returns the count deleted.
  int Remove_Unused();
};
