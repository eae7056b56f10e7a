#pragma once
// The picture settings of an output's video streams, by stream identity, and the
// output's frame size from its DVD resolution mode, PAL or NTSC and wide screen.

#include <QtCore/qobjectdefs.h>
#include <cstdint>

#include "mediaio/imgproc/ImageProcessing.h"

class TImageProcessings : public TCollectionOf<TImageProcessing> {
  Q_GADGET
  Q_PROPERTY(EOutputResolutionMode Output_resolution READ Output_resolution WRITE SetOutput_resolution)
  Q_PROPERTY(bool Pal READ Pal WRITE SetPal)
  Q_PROPERTY(bool Wide READ Wide WRITE SetWide)

 public:
  explicit TImageProcessings(TPersistent* aOwner);

  // EQelError "Error trying to access an unexisting video processor (index + 1 / count)"
  // outside the items.
  TImageProcessing& Items(int Index) const;
  bool Find(uint32_t Stream_uid, TImageProcessing*& Processor) const;
  // The settings of the stream: the existing item unchanged, else a new one from
  // Default (may be null) whose automatic deinterlacing becomes FFmpeg's or none.
  TImageProcessing* add_processor(uint32_t Stream_uid, const TImageProcessing* Default, bool Interleave_recommended);
  // Deletes every item of the stream; returns how many.
  int remove_processor(uint32_t Stream_uid);
  // Gives every item the output's frame size.
  void UpdateProcessors();

  // Items as a collection does; to another TImageProcessings also the frame size and
  // mode, as they are.
  void AssignTo(TPersistent& Dest) const override;

  EOutputResolutionMode Output_resolution() const { return Foutput_resolution; }
  void SetOutput_resolution(EOutputResolutionMode value);
  bool Pal() const { return FPal; }
  void SetPal(bool value);
  bool Wide() const { return FWide; }
  void SetWide(bool value);
  int width() const { return Fwidth; }
  int height() const { return Fheight; }

 private:
  bool FPal = false;
  EOutputResolutionMode Foutput_resolution = ORM_FULL_D1;
  bool FWide = false;
  int32_t Fwidth = 0;
  int32_t Fheight = 0;
};
