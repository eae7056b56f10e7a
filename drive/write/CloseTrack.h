#pragma once
// Closing a track, a session or the disc as long operations (CLOSE TRACK/SESSION with
// the immediate bit, polled with READ DISC INFORMATION), and the plain command that
// stops a DVD+RW background format.

#include "drive/write/LongOp.h"

class TCloseTrack : public TLongOp {
 public:
  explicit TCloseTrack(TAbstractDevice* aDevice);
  bool StartCloseTrack(uint16_t aProfile);
  // Closes the given track rather than the last one.
  bool StartCloseTrack(uint16_t aProfile, uint16_t aTrack);

 protected:
  enum class TCloseAction { Send, AtOnce, Fail };
  // Starts the operation and sends CLOSE with the function and track number, or
  // completes it at once as the action says.
  bool StartClose(TCloseAction action, uint8_t function, uint16_t track);
  void PollStep() override;

 private:
  // The last track of the last session, less one when it is still blank.
  uint16_t TrackToClose();
};

class TCloseSession : public TCloseTrack {
 public:
  explicit TCloseSession(TAbstractDevice* aDevice);
  bool StartCloseSession(uint16_t aProfile);
};

class TCloseDisc : public TCloseTrack {
 public:
  explicit TCloseDisc(TAbstractDevice* aDevice);
  bool StartCloseDisc(uint16_t aProfile);
  bool EnforceMinBurnRadius = false;
};

// CLOSE TRACK/SESSION without the immediate bit: function 0 when closeSession is
// false, else 2 (value true) or 3 (value false). 180 s time-out.
bool SendCloseTrackSession(TAbstractDevice* aDevice, bool CloseSession, bool Value);
