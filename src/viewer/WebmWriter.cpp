/*
 * Turns RGBA pictures into VP9 packets and muxes them into a WebM file through FFmpeg. open()
 * builds the whole pipeline and writes the file header; write() converts one picture to YUV and
 * hands it to Parts::encode(), which moves finished packets from the encoder to the muxer.
 * finish() sends the end through the same encode() and writes the trailer. The FFmpeg objects live
 * in Parts, whose two flags record how far the file has got, so that its destructor can clean up
 * after any early return.
 */
#include "viewer/WebmWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace ombrix {
namespace {

// The zeroed buffer is a valid string from the start; av_strerror puts a generic text in it for
// codes it does not know.
std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

// Owns the FFmpeg objects except stream, which belongs to format and is freed with it. Pointers
// start null because open() may give up with just some of them set.
struct WebmWriter::Parts {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int width = 0, height = 0;
  // Timestamp of the next frame, counted in frames because the codec's time base is 1/fps.
  std::int64_t next = 0;
  bool headerWritten = false, finished = false;

  // Also runs for a writer dropped without finish(): the trailer is then written here, but the
  // encoder is not drained, so frames it still holds are lost. The trailer must come before the
  // output is closed, and the output before its format context is freed.
  ~Parts() {
    if (format && headerWritten && !finished) av_write_trailer(format);
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends a frame (or, with null, the end) and writes every packet that comes out.
  Result<void> encode(AVFrame* f) {
    int r = avcodec_send_frame(codec, f);
    if (r < 0) return Result<void>::failure("The video encoder refused a frame: " + averror(r));
    for (;;) {
      r = avcodec_receive_packet(codec, packet);
      // Neither code is an error. EAGAIN means the encoder wants another frame first, EOF that it
      // is drained after the null frame. Reading on until one of them comes leaves the encoder
      // ready for the next send.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
      if (r < 0) return Result<void>::failure("The video encoder failed: " + averror(r));
      // The muxer may have replaced the stream's time base when the header was written. With
      // milliseconds there, frame 3 at 25 fps goes from 3 to 120.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so the same one can be filled
      // again on the next round.
      r = av_interleaved_write_frame(format, packet);
      if (r < 0) return Result<void>::failure("The video file cannot be written: " + averror(r));
    }
  }
};

WebmWriter::WebmWriter(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// Defined here, where Parts is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
WebmWriter::~WebmWriter() = default;

Result<std::unique_ptr<WebmWriter>> WebmWriter::open(const std::filesystem::path& file, int width,
                                                     int height, int fps) {
  using R = Result<std::unique_ptr<WebmWriter>>;
  // 4:2:0 video keeps one colour sample for each 2 x 2 pixels, so 64 x 48 has 32 x 24 colour
  // planes and an odd side would not divide.
  if (width <= 0 || height <= 0 || width % 2 || height % 2 || fps <= 0)
    return R::failure("The video size must be even and the frame rate positive");
  auto p = std::make_unique<Parts>();
  p->width = width;
  p->height = height;
  const AVCodec* vp9 = avcodec_find_encoder_by_name("libvpx-vp9");
  if (!vp9) return R::failure("This system's FFmpeg has no VP9 encoder");
  int r = avformat_alloc_output_context2(&p->format, nullptr, "webm", file.c_str());
  if (r < 0 || !p->format) return R::failure("Cannot make a WebM file: " + averror(r));
  p->stream = avformat_new_stream(p->format, nullptr);
  p->codec = avcodec_alloc_context3(vp9);
  p->frame = av_frame_alloc();
  p->packet = av_packet_alloc();
  if (!p->stream || !p->codec || !p->frame || !p->packet)
    return R::failure("Not enough memory for the video encoder");
  AVCodecContext* c = p->codec;
  c->width = width;
  c->height = height;
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // At most two seconds between key frames, for example 48 frames at 24 fps, which bounds how far
  // a player must decode after a seek.
  c->gop_size = fps * 2;
  c->thread_count = 2;
  // Constant quality; fast settings so that a recording takes about as long as it plays.
  c->bit_rate = 0;
  // These are the encoder's private options, so they go through priv_data, and before
  // avcodec_open2, which reads them.
  av_opt_set_int(c->priv_data, "crf", 31, 0);
  av_opt_set(c->priv_data, "deadline", "realtime", 0);
  av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
  av_opt_set_int(c->priv_data, "row-mt", 1, 0);
  // Such a container keeps the codec's setup data in its own header. The flag has to be set before
  // the encoder is opened.
  if (p->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  r = avcodec_open2(c, vp9, nullptr);
  if (r < 0) return R::failure("The VP9 encoder cannot start: " + averror(r));
  // Copied after opening, so that what the encoder settled on then reaches the file header too.
  r = avcodec_parameters_from_context(p->stream->codecpar, c);
  if (r < 0) return R::failure("The VP9 encoder cannot start: " + averror(r));
  p->stream->time_base = c->time_base;
  p->stream->avg_frame_rate = c->framerate;

  p->frame->format = c->pix_fmt;
  p->frame->width = width;
  p->frame->height = height;
  r = av_frame_get_buffer(p->frame, 0);
  if (r < 0) return R::failure("Not enough memory for the video encoder");
  // Both sizes are the same: this converts the pixel format and does not resize.
  p->scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!p->scaler) return R::failure("Cannot convert frames for the video encoder");

  // The file is created or truncated only here, so an encoder that cannot start leaves an existing
  // file alone.
  r = avio_open(&p->format->pb, file.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return R::failure("Cannot create " + file.string() + ": " + averror(r));
  r = avformat_write_header(p->format, nullptr);
  if (r < 0) return R::failure("Cannot write " + file.string() + ": " + averror(r));
  // From here on the destructor owes the file a trailer; without a header it must not write one.
  p->headerWritten = true;
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<WebmWriter>(new WebmWriter(std::move(p)));
}

Result<void> WebmWriter::write(std::span<const std::uint8_t> rgba) {
  Parts& p = *parts_;
  if (p.finished) return Result<void>::failure("The video is already complete");
  // Widened before multiplying so that large sizes do not overflow int. A 64 x 48 frame must have
  // 12288 bytes.
  if (rgba.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
    return Result<void>::failure("A frame of the wrong size");
  // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
  // new one in that case instead of drawing over it.
  const int r = av_frame_make_writable(p.frame);
  if (r < 0) return Result<void>::failure("The video encoder failed: " + averror(r));
  const std::uint8_t* src[1] = {rgba.data()};
  const int stride[1] = {p.width * 4};
  sws_scale(p.scaler, src, stride, 0, p.height, p.frame->data, p.frame->linesize);
  p.frame->pts = p.next++;
  return p.encode(p.frame);
}

Result<void> WebmWriter::finish() {
  Parts& p = *parts_;
  if (p.finished) return {};
  if (auto r = p.encode(nullptr); !r) return r;
  // Set before the trailer is tried, so the destructor does not write a second one whatever the
  // result.
  p.finished = true;
  const int r = av_write_trailer(p.format);
  if (r < 0) return Result<void>::failure("Cannot complete the video file: " + averror(r));
  // Also nulls the pointer, which tells the destructor that the output is already closed.
  avio_closep(&p.format->pb);
  return {};
}

}  // namespace ombrix
