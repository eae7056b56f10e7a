#pragma once
// The FFmpeg 5.1 entry points the media code calls, bound by name when the libraries
// are opened. Every name here exists in 5.1; a library that lacks one fails to load
// with the missing name in its error text, so no entry is ever called empty.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

// One entry a line; clang-format 14 reflows these tables differently on every pass.
// clang-format off
#define FENWIX_AVUTIL_ENTRIES(X) \
  X(avutil_version)              \
  X(av_malloc)                   \
  X(av_mallocz)                  \
  X(av_free)                     \
  X(av_freep)                    \
  X(av_strdup)                   \
  X(av_log_set_callback)         \
  X(av_log_default_callback)     \
  X(av_log_format_line2)         \
  X(av_log_get_level)            \
  X(av_get_sample_fmt_name)      \
  X(av_get_pix_fmt_name)         \
  X(av_opt_find)                 \
  X(av_opt_set)                  \
  X(av_opt_set_int)              \
  X(av_opt_set_double)           \
  X(av_opt_set_q)                \
  X(av_log)                      \
  X(av_opt_set_bin)              \
  X(av_opt_get_int)              \
  X(av_opt_get_double)           \
  X(av_opt_get_q)                \
  X(av_dict_get)                 \
  X(av_strerror)                 \
  X(av_buffer_create)            \
  X(av_frame_alloc)              \
  X(av_frame_free)               \
  X(av_frame_unref)              \
  X(av_dict_set)                 \
  X(av_dict_free)                \
  X(av_rescale_q)                \
  X(av_dict_copy)                \
  X(av_d2q)                      \
  X(av_get_bytes_per_sample)     \
  X(av_sample_fmt_is_planar)     \
  X(av_frame_move_ref)

#define FENWIX_AVCODEC_ENTRIES(X)  \
  X(avcodec_version)               \
  X(av_codec_iterate)              \
  X(av_codec_is_encoder)           \
  X(av_codec_is_decoder)           \
  X(av_parser_iterate)             \
  X(avcodec_find_decoder)          \
  X(avcodec_find_encoder)          \
  X(avcodec_get_name)              \
  X(av_packet_alloc)               \
  X(av_packet_free)                \
  X(av_packet_unref)               \
  X(av_new_packet)                 \
  X(avcodec_alloc_context3)        \
  X(avcodec_free_context)          \
  X(avcodec_parameters_to_context) \
  X(avcodec_open2)                 \
  X(avcodec_send_packet)           \
  X(avcodec_receive_frame)         \
  X(avcodec_flush_buffers)         \
  X(av_parser_init)                \
  X(av_parser_parse2)              \
  X(av_parser_close)               \
  X(avcodec_parameters_alloc)      \
  X(avcodec_parameters_free)       \
  X(av_packet_get_side_data)       \
  X(avcodec_parameters_copy)

#define FENWIX_AVFORMAT_ENTRIES(X) \
  X(avformat_version)              \
  X(av_demuxer_iterate)            \
  X(av_muxer_iterate)              \
  X(avformat_alloc_context)        \
  X(avformat_open_input)           \
  X(avformat_find_stream_info)     \
  X(avformat_close_input)          \
  X(avio_alloc_context)            \
  X(avio_context_free)             \
  X(avio_seek)                     \
  X(av_read_frame)                 \
  X(av_seek_frame)                 \
  X(av_codec_get_id)               \
  X(avformat_get_riff_video_tags)  \
  X(avformat_get_riff_audio_tags)  \
  X(av_find_input_format)

#define FENWIX_SWSCALE_ENTRIES(X) \
  X(swscale_version)              \
  X(sws_getContext)               \
  X(sws_scale)                    \
  X(sws_freeContext)

// What encoding and muxing add to the tables above.
#define FENWIX_AVUTIL_ENCODE_ENTRIES(X) \
  X(av_channel_layout_from_mask)        \
  X(av_channel_layout_uninit)           \
  X(av_frame_get_buffer)                \
  X(av_frame_make_writable)             \
  X(av_get_sample_fmt)                  \
  X(av_get_pix_fmt)                     \
  X(av_samples_set_silence)             \
  X(av_get_packed_sample_fmt)           \
  X(av_channel_layout_copy)
#define FENWIX_AVCODEC_ENCODE_ENTRIES(X) \
  X(avcodec_send_frame)                  \
  X(avcodec_receive_packet)              \
  X(avcodec_parameters_from_context)     \
  X(av_packet_rescale_ts)
#define FENWIX_AVFORMAT_ENCODE_ENTRIES(X) \
  X(av_guess_format)                      \
  X(avformat_new_stream)                  \
  X(avformat_write_header)                \
  X(av_write_trailer)                     \
  X(av_interleaved_write_frame)           \
  X(avformat_free_context)

// clang-format on
// NOLINTNEXTLINE(bugprone-macro-parentheses): a name, not an expression
#define FENWIX_AV_ENTRY(name) decltype(&::name) name = nullptr;
struct TAvutilEntries {
  FENWIX_AVUTIL_ENTRIES(FENWIX_AV_ENTRY)
  FENWIX_AVUTIL_ENCODE_ENTRIES(FENWIX_AV_ENTRY)
};
struct TAvcodecEntries {
  FENWIX_AVCODEC_ENTRIES(FENWIX_AV_ENTRY)
  FENWIX_AVCODEC_ENCODE_ENTRIES(FENWIX_AV_ENTRY)
};
struct TAvformatEntries {
  FENWIX_AVFORMAT_ENTRIES(FENWIX_AV_ENTRY)
  FENWIX_AVFORMAT_ENCODE_ENTRIES(FENWIX_AV_ENTRY)
};
struct TSwscaleEntries {
  FENWIX_SWSCALE_ENTRIES(FENWIX_AV_ENTRY)
};
#undef FENWIX_AV_ENTRY
