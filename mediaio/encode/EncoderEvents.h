#pragma once
// The events through which the encoder asks its caller for pictures and audio and
// reports its progress. They run on the encoding thread.

#include <cstdint>
#include <functional>

class TAvEncoderBase;
class TFFmpegOutputStream;
class Tchapter;
struct TQelPictureBase;

using TV3EncNotifyEvent = std::function<void(TAvEncoderBase* Sender)>;
// Fill Picture (the planes of the stream's next frame); leave have_picture true to
// encode it, set it false to skip the frame.
using TV3EncPictureEvent = std::function<void(TAvEncoderBase* Sender, Tchapter* Chapter, TFFmpegOutputStream* Stream,
                                              TQelPictureBase& Picture, bool& have_picture)>;
// Fill audio_buffer with audio_size bytes of interleaved samples in the stream's
// sample_fmt, one encoder frame. For the last frame of a source, lower audio_size to
// the bytes delivered (whole sample frames): that partial frame is encoded too. Set
// have_audio false when there is nothing to give; the frame is then skipped.
using TV3EncAudioEvent = std::function<void(TAvEncoderBase* Sender, Tchapter* Chapter, TFFmpegOutputStream* Stream,
                                            uint8_t* audio_buffer, int& audio_size, bool& have_audio)>;
using TV3EncChapterEvent = std::function<void(TAvEncoderBase* Sender, Tchapter* Chapter)>;
// Ticks are nanoseconds of the steady clock spent in the caller's events, the encoders
// and the muxer.
using TV3EncProgressEvent = std::function<void(TAvEncoderBase* Sender, int64_t current, int64_t total,
                                               int64_t render_ticks, int64_t encode_ticks, int64_t mux_ticks)>;
