/*
 * Runs the registration calls one after another and applies the registry last, so the apply step
 * finds the whole set already listed. None of the registration calls reports a result here; the
 * answer comes from the final apply alone.
 */
#include "mediaio/components/MediaComponents.h"

#include "media/aac/AacDecoder.h"
#include "mediaio/avi/AviDemuxerRegistration.h"
#include "media/dmo/DmoDecoder.h"
#include "media/parsers/ElementaryStreamParsers.h"
#include "mediaio/rawvideo/RawVideoDecoder.h"
#include "media/realaudio/QuickTimeAudioDecoder.h"
#include "media/realaudio/RealAudioDecoder.h"
#include "media/realmedia/RmDemuxerRegistration.h"
#include "media/realvideo/RealVideoDecoder.h"
#include "media/registry/AvRegistry.h"

bool ApplyMediaComponents(bool with_scaler) {
  RegisterAviDemuxer();
  RegisterRealMediaDemuxer();
  RegisterElementaryStreamParsers();
  RegisterAacDecoder();
  RegisterRawVideoDecoder();
  RegisterRealAudioDecoders();
  RegisterQuickTimeAudioDecoders();
  RegisterRealVideoDecoders();
  RegisterDmoDecoders();
  return ApplyAvRegistrations(true, with_scaler);
}
