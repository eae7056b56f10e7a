#pragma once
// The command line of fenwix-demo-burn.

#include <QString>
#include <QStringList>

#include "tools/demo-burn/FileSystemOptions.h"

struct TDemoOptions {
  enum class TCommand { Iso, Write };
  TCommand Command = TCommand::Iso;
  QString Folder;
  QString Output;    // iso: the image file
  QString Drive;     // write: a drive letter or a virtual drive folder
  QString Label;     // empty: the folder's name
  int SpeedKBs = 0;  // 0: the drive's maximum
  TFileSystemChoice FileSystems;
};

extern const char* const kDemoUsage;

// Throws EQelBadInput with the reason when the arguments do not make a command.
TDemoOptions ParseDemoOptions(const QStringList& args);
