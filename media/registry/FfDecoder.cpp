/*
 * Drives one AVCodecContext through FFmpeg's send/receive calls. open must succeed first; without
 * a context send and receive answer AVERROR(EINVAL) and flush does nothing.
 */
#include "media/registry/FfDecoder.h"

#include "media/ff/AvLibraries.h"

int FfDecoder::open(const AVCodecParameters& par, const DecoderOptions& options) {
  const TAvcodecEntries& av = Avcodec();
  // Drops the former context first, so a decoder can be opened again and a failed attempt leaves
  // it closed.
  close();
  TAvCodecContextPtr ctx(av.avcodec_alloc_context3(FCodec));
  if (!ctx) return AVERROR(ENOMEM);
  int err = av.avcodec_parameters_to_context(ctx.get(), &par);
  if (err < 0) return err;
  ctx->request_sample_fmt = options.request_sample_fmt;
  ctx->thread_count = options.threads;
  ctx->workaround_bugs = options.workaround_bugs;
  ctx->lowres = options.lowres;
  ctx->pkt_timebase = options.pkt_timebase;
  err = av.avcodec_open2(ctx.get(), FCodec, nullptr);
  if (err < 0) return err;
  // Read after avcodec_open2, which may set or change the output format.
  FParams = {FCodec->name,    ctx->codec_type, ctx->sample_rate, ctx->ch_layout.nb_channels,
             ctx->sample_fmt, ctx->width,      ctx->height,      ctx->pix_fmt};
  // Until this move the local owner frees the context on an early return.
  FContext = std::move(ctx);
  return 0;
}

int FfDecoder::send(const AVPacket* packet) {
  if (!FContext) return AVERROR(EINVAL);
  return Avcodec().avcodec_send_packet(FContext.get(), packet);
}

int FfDecoder::receive(AVFrame* frame) {
  if (!FContext) return AVERROR(EINVAL);
  return Avcodec().avcodec_receive_frame(FContext.get(), frame);
}

void FfDecoder::flush() {
  if (FContext) Avcodec().avcodec_flush_buffers(FContext.get());
}
