/*
 * Keeps a list whose items are built as input files, with lookups that scan in index order and
 * stop at the first match. Items of another class are passed over.
 */
#include "media/model/InputFiles.h"

Tinput_files::Tinput_files(TPersistent* AOwner, TTitleset_output* Output)
    : TBase_av_files(
          AOwner, [](TCollection& c) { return std::make_unique<Tinput_file>(&c); }, Output) {}

Tinput_file* Tinput_files::Files(int Index) const { return dynamic_cast<Tinput_file*>(Items(Index)); }

Tinput_file* Tinput_files::Find_File(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (Tinput_file* file = Files(i); file && file->file_name() == name) return file;
  return nullptr;
}

TFileAtom* Tinput_files::find_bad_file() const {
  for (int i = 0; i < Count(); ++i)
    if (Tinput_file* file = Files(i))
      if (TFileAtom* bad = file->find_bad_file()) return bad;
  return nullptr;
}

int Tinput_files::Remove_Unused() {
  int removed = 0;
  // Going from the end keeps the indexes still to be visited valid after a deletion.
  for (int i = Count() - 1; i >= 0; --i) {
    Tinput_file* file = Files(i);
    if (file && file->Unused()) {
      Delete(i);
      ++removed;
    }
  }
  return removed;
}
