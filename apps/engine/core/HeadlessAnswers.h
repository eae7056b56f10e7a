#pragma once
// Answers for a run without anyone at the screen (tests, the Manager's end-to-end
// run): the switch "answers" names a file of "Name=Value" lines, names compared
// without regard to case, "#" starting a comment. With it, every question of the run
// is answered from the file and no dialog opens; a question it does not answer is
// cancelled. The names:
//   Folder=<folder to write when no list is given>
//   Writer=<drive letter> | ISO (without it, the writer the dialog preselects: the
//   project's, else the first)
//   Speed=<e.g. 8x>     ImageFile=<ISO file to create>
//   VolumeName=<label>              and each question by its name (VideoDvd, BluRay,
//   AudioCd, EraseMedia, BlankErasable, AudioCdLength, SizeLimit,
//   SwitchToMultisession, AbortWrite, OpenImageFolder) with Yes, No or Cancel.
//   FileProblem=Fix | Abort   (a source file changed while the image was built; without
//   it the image tree's own choice stands, and the log says so)

#include <QHash>
#include <QString>
#include <optional>

#include "apps/engine/core/EngineWindow.h"

class THeadlessAnswers {
 public:
  // False, with the reason, when the file cannot be read.
  bool Load(const QString& fileName, QString& error);
  std::optional<QString> Value(const QString& name) const;
  // Sets one answer, as a line of the file would.
  void Set(const QString& name, const QString& value) { FValues.insert(name.toLower(), value); }
  void Set(TQuestion q, TAnswer a);
  // The answer to a question; Cancel (and a log line) when the file has none.
  TAnswer Answer(TQuestion q) const;

 private:
  QHash<QString, QString> FValues;  // lower-case name -> value
};
