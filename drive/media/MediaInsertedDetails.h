#pragma once
// TMediaInsertedDetails: what the disc in one drive is worth to a project — kind,
// state, blank and free size, speeds, whether it suits, the texts the writer dialogs
// show, and what to do with earlier sessions (whose file system it imports into the
// image tree it was given).
//
// Threads: Evaluate sends every command of an evaluation while holding the drive's
// command lock, so StatusChanged never sends on the drive at the same time; its result
// stays pending until Publish. Readers see only published results, and every reader
// and setter takes the object's lock, so any thread may read. Populate is Evaluate
// and Publish in one. The previous-session tree is filled by Evaluate: read it only
// after the evaluation ended.

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

#include "drive/media/DiscInfos.h"
#include "drive/mmc/DiscStatus.h"
#include "drive/scsi/AbstractDevice.h"

class IStream;
class TDeviceSupportIdentifier;
class TDiscInformation;
class TFenwixSettings;
class TImageTree;
class TMediaIdentifier;
class TModePage2A;

enum TMultisessionDiscStatus {
  Ms_None,
  Ms_ImportPreviousSessions,
  Ms_SkipPreviousSession,
  Ms_AskForImport,
};

// ReadyStatusID values.
enum : int32_t {
  RSI_ISO_OUTPUT = 0,
  RSI_CD_READY = 1,
  RSI_CD_NOT_READY = 2,
  RSI_DVD_READY = 3,
  RSI_DVD_NOT_READY = 4,
  RSI_OTHER_READY = 5,
  RSI_OTHER_NOT_READY = 6,
  RSI_TRAY_OPEN = 7,
  RSI_PARSING = 8,
  RSI_USED_ELSEWHERE = 9,
  RSI_NO_WRITABLE_DISC = 10,
  RSI_NO_DISC = 11,
};

class TMediaInsertedDetails {
 public:
  // device: the evaluated drive, none for the image-file pseudo-writer (not owned).
  // previousSessions receives the last session's file system (not owned).
  // settings: where DefaultSpeed is kept per family; may be none (not owned).
  TMediaInsertedDetails(TAbstractDevice* device, TImageTree& previousSessions, TFenwixSettings* settings);
  virtual ~TMediaInsertedDetails();
  TMediaInsertedDetails(const TMediaInsertedDetails&) = delete;
  TMediaInsertedDetails& operator=(const TMediaInsertedDetails&) = delete;

  TAbstractDevice* Device() const { return FDevice; }

  // Evaluates the disc for the project kind and publishes the result; false only when
  // the disc information could not be read.
  bool Populate(int projectKind);
  // The evaluation alone: its result waits for Publish.
  bool Evaluate(int projectKind);
  // Makes the last evaluation's result the one readers see; nothing without one.
  void Publish();

  bool MultisessionSupported() const { return Suitable(); }
  // False without a drive, and while an evaluation holds the drive; otherwise whether
  // the drive's ready status now differs from the evaluated one.
  bool StatusChanged();

  // --- the published evaluation ---------------------------------------------------
  TReadyStatus ReadyStatus() const;
  int32_t ReadyStatusID() const;
  bool Suitable() const;
  QString ReadyStatusAsString() const;
  // The media identifier; "---" before an evaluation, empty when it has none.
  QString MediaID() const;
  // The speed choices, one a line ("8x", "2.4x", ...).
  QString Speeds() const;
  TDiscInfos DiscInformation() const;
  TDiscKind DiscKind() const;
  int64_t BlankSize() const;
  int64_t FreeSize() const;
  uint16_t MediaProfile() const;
  int16_t SessionCount() const;
  bool HDBurnSupported() const;
  // The drive objects of the evaluation; none before one. They live until the next
  // Publish.
  const TDeviceSupportIdentifier* DeviceSupportIdent() const;
  const TDiscInformation* DiscInformations() const;
  const TModePage2A* ModePage2A() const;
  const TMediaIdentifier* DiscIdentifier() const;
  TImageTree& PrevisousSessions() const { return FPreviousSessions; }

  TMultisessionDiscStatus MultisessionStatus() const;
  void SetMultisessionStatus(TMultisessionDiscStatus value);
  // 0: not chosen. Setting it also keeps it in the settings of the disc's family unless
  // remember is off (a speed the user did not pick now).
  float DefaultSpeed() const;
  void SetDefaultSpeed(float value, bool remember = true);

  // Header and description texts of the dialogs; withMultisession adds what the disc
  // means for a multisession project. True when there is something to show.
  bool StatusHint(QString& header, QString& description, bool withMultisession) const;

  // The names of the disc kinds that suit the project kind and hold requiredBytes
  // when blank: "BD-7.5, BD-25, BD-50".
  static QString GetSuitableMediaList(int projectKind, int64_t requiredBytes = 0);
  // The project's size in bytes, for the discs the hint proposes; from the next evaluation.
  void SetRequiredSize(int64_t bytes);
  // "8x", "2.4x" as numbers (a locale-independent decimal point); 4 when unreadable.
  static float ParseSpeedFactor(const QString& text);
  // The line of speedList that shows speed, else the first one not above it, else the
  // last; -1 for an empty list.
  static int FindSpeedIndex(const QString& speedList, float speed);

 protected:
  // The byte stream over the drive's medium that the previous session is read from;
  // none when the drive cannot give one.
  virtual std::shared_ptr<IStream> CreateMediaStream();

 private:
  struct TState;
  void Run(int projectKind, TState& s);
  void EvaluateDisc(int projectKind, TState& s);
  void JudgeDiscStatus(int projectKind, TDiscStatus status, int sessions, bool rewritable, TState& s);
  bool ReadPreviousSession();
  void SaveDefaultSpeed(e_media_type family, float value) const;
  float StoredDefaultSpeed(e_media_type family) const;

  TAbstractDevice* FDevice;
  TImageTree& FPreviousSessions;
  TFenwixSettings* FSettings;
  // Held while an evaluation sends on the drive.
  std::mutex FCommandLock;
  // Guards FState, FPending and the carried values.
  mutable std::mutex FLock;
  std::unique_ptr<TState> FState, FPending;
  int64_t FRequiredSize = 0;
};
