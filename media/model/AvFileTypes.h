#pragma once
// Kinds of media file, the audio format an output asks for, and the model's times.

#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
}

enum EAVFileType : int32_t { AVF_AUDIOVIDEO, AVF_VIDEO, AVF_AUDIO, AVF_SUBTITLE };

enum e_audio_format : int32_t { af_automatic, af_ac3_6ch, af_ac3_2ch, af_mpeg_2ch, af_pcm_2ch, af_pcm_6ch };

// Times of the model are microseconds; a missing one is FFmpeg's no-value mark.
constexpr int64_t NO_TIME = AV_NOPTS_VALUE;
constexpr int64_t MICROSECONDS_PER_DAY = 86'400'000'000LL;
