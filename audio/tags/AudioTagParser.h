#pragma once
// Reads every tag of an audio file and picks the best one: the highest priority wins,
// among equal priorities the tag found first.

#include <QString>
#include <QStringList>

#include "audio/tags/AudioTag.h"

class TAudioTagParser {
 public:
  // Frees the tags found before and reads those of the file (none when it is missing).
  void SetFilename(const QString& aFilename);
  // The same over a stream already open.
  void ReadTags(TStream& S);

  const QString& Filename() const { return FFilename; }
  QStringList& Attributes() { return FAttributes; }
  bool HasTag() const { return FTags.Count() > 0; }
  const TAudioTagList& Tags() const { return FTags; }
  TAudioTag* BestTag() const { return FBestTag; }

  // The best tag's value, else the first non-empty value of the other tags in list order.
  QString PropAsString(const QString& Name) const;
  int PropAsInt(const QString& Name) const;
  // Strips from the file every found tag of a format in TagMask; the last strip's result.
  virtual bool RemoveAttributes(TAudioTagSet TagMask);
  // Writing tags back is not offered: False.
  virtual bool ApplyAttributes(TAudioTagSet) { return false; }
  virtual ~TAudioTagParser() = default;
  TDateTime PropAsDateTime(const QString& Name) const;

 private:
  TAudioTagList FTags;
  QString FFilename;
  QStringList FAttributes;
  TAudioTag* FBestTag = nullptr;
};
