#pragma once
// TMediaInfos: one line of the writer list — a drive (none for the image-file
// pseudo-writer), the evaluation of its disc with the tree its previous session is
// read into, its display text and whether the user selected it.

#include <QString>
#include <memory>

#include "drive/media/MediaInsertedDetails.h"

class TAbstractDevice;
class TFenwixSettings;
class TImageTree;
class TMediaInfosHolder;

class TMediaInfos {
 public:
  // holder and device are not owned; either may be none.
  TMediaInfos(TMediaInfosHolder* holder, TAbstractDevice* device, TFenwixSettings* settings);
  // Gives the drive its autorun back.
  ~TMediaInfos();
  TMediaInfos(const TMediaInfos&) = delete;
  TMediaInfos& operator=(const TMediaInfos&) = delete;

  TAbstractDevice* Device() const { return FDevice; }
  TMediaInsertedDetails& MediaInsertedDetails() { return *FDetails; }
  const TMediaInsertedDetails& MediaInsertedDetails() const { return *FDetails; }
  bool IsISO() const { return FDevice == nullptr; }
  // The drive's letter; 0 for the pseudo-writer.
  char Letter() const;

  bool Selected() const { return FSelected; }
  // Also makes this entry the holder's Selected, whatever the value.
  void SetSelected(bool value);

  const QString& Text() const { return FText; }
  void SetText(const QString& text) { FText = text; }

 private:
  TMediaInfosHolder* FParent;
  TAbstractDevice* FDevice;
  std::unique_ptr<TImageTree> FPreviousSessions;
  std::unique_ptr<TMediaInsertedDetails> FDetails;
  bool FSelected = false;
  QString FText;
};
