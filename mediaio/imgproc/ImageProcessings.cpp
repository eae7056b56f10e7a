/*
 * Finds picture settings by stream uid in a linear scan, adds an item when a stream has none, and
 * pushes one shared frame size into the items. SetOutput_resolution turns the mode and the PAL
 * flag into Fwidth and Fheight and then calls UpdateProcessors; SetPal goes through it again. The
 * size stays 0 x 0 until one of those two setters has run or AssignTo has filled it in.
 */
#include "mediaio/imgproc/ImageProcessings.h"

#include <QString>

#include "platform/base/QelError.h"

TImageProcessings::TImageProcessings(TPersistent* aOwner)
    : TCollectionOf<TImageProcessing>(aOwner, [](TCollection& c) { return std::make_unique<TImageProcessing>(&c); }) {}

TImageProcessing& TImageProcessings::Items(int Index) const {
  TImageProcessing* item = TCollectionOf<TImageProcessing>::Items(Index);
  if (!item)
    throw EQelError(QStringLiteral("Error trying to access an unexisting video processor (%1 / %2)")
                        .arg(Index + 1)
                        .arg(Count())
                        .toStdString());
  return *item;
}

bool TImageProcessings::Find(uint32_t Stream_uid, TImageProcessing*& Processor) const {
  for (int i = 0; i < Count(); ++i)
    if (TImageProcessing* p = TCollectionOf<TImageProcessing>::Items(i); p->stream_uid() == Stream_uid) {
      Processor = p;
      return true;
    }
  // A miss leaves Processor as the caller set it.
  return false;
}

TImageProcessing* TImageProcessings::add_processor(uint32_t Stream_uid, const TImageProcessing* Default,
                                                   bool Interleave_recommended) {
  TImageProcessing* p = nullptr;
  if (Find(Stream_uid, p)) return p;
  p = Add();
  if (Default) p->Assign(*Default);
  // Comes after Assign, which also copies the uid of Default.
  p->Setstream_uid(Stream_uid);
  if (p->deinterleave_method() == IDM_AUTOMATIC)
    p->Setdeinterleave_method(Interleave_recommended ? IDM_FFMPEG : IDM_NONE);
  return p;
}

int TImageProcessings::remove_processor(uint32_t Stream_uid) {
  int removed = 0;
  // Runs backwards because Delete moves the later items down one place.
  for (int i = Count() - 1; i >= 0; --i)
    if (TCollectionOf<TImageProcessing>::Items(i)->stream_uid() == Stream_uid) {
      Delete(i);
      ++removed;
    }
  return removed;
}

void TImageProcessings::UpdateProcessors() {
  for (int i = 0; i < Count(); ++i) TCollectionOf<TImageProcessing>::Items(i)->set_output_resolution(Fwidth, Fheight);
}

void TImageProcessings::AssignTo(TPersistent& Dest) const {
  TCollectionOf<TImageProcessing>::AssignTo(Dest);
  if (auto* dest = dynamic_cast<TImageProcessings*>(&Dest); dest && dest != this) {
    dest->Fwidth = Fwidth;
    dest->Fheight = Fheight;
    dest->FPal = FPal;
    dest->FWide = FWide;
    dest->Foutput_resolution = Foutput_resolution;
  }
}

void TImageProcessings::SetOutput_resolution(EOutputResolutionMode value) {
  Foutput_resolution = value;
  struct TFrame {
    int width, pal_height, ntsc_height;
  };
  static constexpr TFrame kFrames[] = {{720, 576, 480}, {704, 576, 480}, {352, 576, 480}, {352, 288, 240}};
  // kFrames is indexed by the enum value, so its rows must keep the enum's order. ORM_AUTOMATIC
  // lies past ORM_SIF and takes the full D1 row, while Foutput_resolution still says automatic.
  const TFrame& f = value >= ORM_FULL_D1 && value <= ORM_SIF ? kFrames[value] : kFrames[ORM_FULL_D1];
  Fwidth = f.width;
  Fheight = FPal ? f.pal_height : f.ntsc_height;
  UpdateProcessors();
}

void TImageProcessings::SetPal(bool value) {
  FPal = value;
  // Derives the height anew: ORM_SIF goes from 288 to 240 when PAL is switched off.
  SetOutput_resolution(Foutput_resolution);
}

void TImageProcessings::SetWide(bool value) {
  FWide = value;
  UpdateProcessors();
}
