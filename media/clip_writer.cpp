// Encoding with libavcodec into a container of libavformat, frames converted by libswscale.
#include "media/clip_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "media/frame_times.h"
#include "media/library_log.h"
#include "media/palette_filter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Our pixels as bytes: blue, green, red, then the spare byte, set opaque on the way in.
constexpr AVPixelFormat kInputFormat = AV_PIX_FMT_BGRA;
// The same bytes when a conversion reads them, which looks past the spare byte.
constexpr AVPixelFormat kConvertedFormat = AV_PIX_FMT_BGR0;
constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::int64_t kFullHdPixels = 1920 * 1080;
// What x264's frame threads may hold together, and what each holds a pixel of the frame.
constexpr std::int64_t kX264Bytes = 300 << 20;
constexpr std::int64_t kX264BytesPerPixel = 28;

// The result also decides the path a frame takes: BGRA goes to the encoder as copied, PAL8 goes
// through the palette filter, and the rest are converted by libswscale. A new encoder must be
// added here unless it accepts BGRA.
AVPixelFormat EncoderFormat(const ClipFormat& format) {
    const std::string encoder = format.encoder;
    if (encoder == "libx264" || encoder == "libvpx-vp9") return AV_PIX_FMT_YUV420P;
    if (encoder == "png") return AV_PIX_FMT_RGB24;
    if (encoder == "gif") return AV_PIX_FMT_PAL8;
    return AV_PIX_FMT_BGRA;  // animated WebP takes the pixels as they are
}

// Quick settings that keep a clip well above the eye's threshold: a 1080p clip encodes faster
// than it plays.
void SetEncoderOptions(const ClipFormat& format, AVCodecContext* codec, AVDictionary** options) {
    const std::string encoder = format.encoder;
    if (encoder == "libx264") {
        av_dict_set(options, "preset", "veryfast", 0);
        av_dict_set(options, "crf", "18", 0);
        codec->gop_size = 250;
        const std::int64_t pixels = static_cast<std::int64_t>(codec->width) * codec->height;
        if (pixels > kFullHdPixels) {
            // Beyond full HD the lookahead's and the frame threads' pictures would take most of
            // a gigabyte: one frame in flight keeps a 4K clip within a few hundred megabytes.
            av_dict_set(options, "tune", "zerolatency", 0);
        } else {
            // Every frame thread holds pictures of its own, and x264 starts one and a half a
            // core: as many as fit the budget (five at full HD) encode as fast, and the
            // lookahead waits for none of them.
            const auto threads =
                std::clamp<std::int64_t>(kX264Bytes / (pixels * kX264BytesPerPixel), 1, 16);
            codec->thread_count = static_cast<int>(threads);
            av_dict_set(options, "x264-params", "sync-lookahead=0", 0);
        }
    } else if (encoder == "libvpx-vp9") {
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "row-mt", "1", 0);
        av_dict_set(options, "crf", "30", 0);
        av_dict_set(options, "b", "0", 0);
        av_dict_set(options, "lag-in-frames", "0", 0);  // no frames held back for a second pass
        codec->gop_size = 250;
    } else if (encoder == "libwebp_anim") {
        av_dict_set(options, "quality", "80", 0);
    }
    if (EncoderFormat(format) == AV_PIX_FMT_YUV420P) {
        // Tagged as converted, so players turn it back to the same colours.
        codec->color_range = AVCOL_RANGE_MPEG;
        codec->colorspace = AVCOL_SPC_SMPTE170M;
        codec->color_primaries = AVCOL_PRI_SMPTE170M;
        codec->color_trc = AVCOL_TRC_SMPTE170M;
    }
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct ClipWriter::Encoding {
    ClipSetup setup;
    std::unique_ptr<ClipFile> file;
    int clockRate = 0;
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* convert = nullptr;
    // Two frames, BGRA (our pixels made opaque) or in the encoder's format: one filled while
    // the one before waits for the time that ends it.
    AVFrame* frame[2] = {nullptr, nullptr};
    AVFrame* fill = nullptr;
    AVFrame* held = nullptr;
    AVPacket* packet = nullptr;
    // The lengths of the frames in the encoder, by their times, for the packets made of them.
    std::map<std::int64_t, std::int64_t> lengths;
    std::unique_ptr<PaletteFilter> palette;
    int frames = 0;
    int packets = 0;  // a sequence's frame files written
    std::int64_t lastPts = -1;
    std::string problem;

    ~Encoding() {
        sws_freeContext(convert);
        av_frame_free(&frame[0]);
        av_frame_free(&frame[1]);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (container != nullptr) {
            if ((container->oformat->flags & AVFMT_NOFILE) == 0 && container->pb != nullptr)
                avio_closep(&container->pb);
            avformat_free_context(container);
        }
        // The file goes (unless it was named) after FFmpeg has let go of it.
        file.reset();
    }

    bool Failed(const std::string& what, int code) {
        problem = what + ": " + ErrorText(code);
        return false;
    }

    // Sends the frame (nullptr: the end) and writes every packet the encoder gives back.
    bool Encode(AVFrame* sending) {
        if (sending != nullptr) lengths[sending->pts] = sending->pkt_duration;
        if (const int sent = avcodec_send_frame(codec, sending); sent < 0)
            return Failed("the encoder failed", sent);
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return Failed("the encoder failed", got);
            if (setup.format->numbered) {
                if (!WriteFrameFile()) return false;
                continue;
            }
            // Each packet lasts as its frame did, whatever the encoder made of it.
            if (const auto length = lengths.find(packet->pts); length != lengths.end()) {
                packet->duration = length->second;
                lengths.erase(length);
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (const int written = av_interleaved_write_frame(container, packet); written < 0)
                return Failed("cannot write " + setup.path, written);
            // Muxers leave a failed write (a full disk) to the file's own error.
            if (const int failed = FileError(); failed < 0)
                return Failed("cannot write " + setup.path, failed);
        }
    }

    int FileError() const { return container->pb != nullptr ? container->pb->error : 0; }

    // A sequence's frames are written here, not by the image2 muxer, which lets a frame's failed
    // write pass.
    bool WriteFrameFile() {
        const std::string name = file->FramePath(++packets);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        bool written = fd >= 0;
        for (int at = 0; written && at < packet->size;) {
            const ssize_t n =
                ::write(fd, packet->data + at, static_cast<std::size_t>(packet->size - at));
            if (n < 0 && errno == EINTR) continue;
            written = n > 0;
            if (written) at += static_cast<int>(n);
        }
        const int error = written ? 0 : errno;
        if (fd >= 0 && ::close(fd) != 0 && written)
            return Failed("cannot write " + NumberedName(setup.path, packets), AVERROR(errno));
        if (!written)
            return Failed("cannot write " + NumberedName(setup.path, packets),
                          AVERROR(error != 0 ? error : EIO));
        return true;
    }

    // Sends the frame held back, lasting until end.
    bool SendHeld(std::int64_t end) {
        AVFrame* sending = std::exchange(held, nullptr);
        sending->pkt_duration = std::max<std::int64_t>(end - sending->pts, 1);
        if (palette == nullptr) return Encode(sending);
        if (!palette->Push(sending)) {
            problem = "the GIF palette filters failed";
            return false;
        }
        return EncodePaletted();
    }

    bool EncodePaletted() {
        while (AVFrame* dithered = palette->Pull()) {
            if (!Encode(dithered)) return false;
        }
        return true;
    }
};

ClipWriter::ClipWriter(std::unique_ptr<Encoding> encoding) : encoding_(std::move(encoding)) {}
ClipWriter::~ClipWriter() = default;

int ClipWriter::FramesAdded() const {
    return encoding_->frames;
}

const ClipFormat& ClipWriter::Format() const {
    return *encoding_->setup.format;
}

int ClipWriter::Rate() const {
    return encoding_->setup.rate;
}

const std::string& ClipWriter::Problem() const {
    return encoding_->problem;
}

const std::string& ClipWriter::Path() const {
    return encoding_->file->PlacedPath();
}

std::unique_ptr<ClipWriter> ClipWriter::Open(const ClipSetup& setup, std::string& problem) {
    QuietLibraryLog();
    auto e = std::make_unique<Encoding>();
    e->setup = setup;
    if (e->setup.rate <= 0) e->setup.rate = setup.fps;
    const ClipFormat& format = *setup.format;
    problem = ClipSizeProblem(setup.width, setup.height, format);
    if (!problem.empty()) return nullptr;
    e->clockRate = FrameTimes(format, e->setup.rate).ClockRate();
    const AVCodec* encoder = avcodec_find_encoder_by_name(format.encoder);
    if (encoder == nullptr) {
        problem = std::string("this build of FFmpeg has no ") + format.encoder + " encoder";
        return nullptr;
    }
    e->file = ClipFile::Make(setup.path, format.numbered, setup.placement, problem);
    if (e->file == nullptr) return nullptr;
    if (avformat_alloc_output_context2(&e->container, nullptr, format.muxer,
                                       e->file->WriteName().c_str()) < 0) {
        problem = "cannot make a container for " + setup.path;
        return nullptr;
    }
    e->stream = avformat_new_stream(e->container, nullptr);
    e->codec = avcodec_alloc_context3(encoder);
    e->packet = av_packet_alloc();
    e->frame[0] = av_frame_alloc();
    // Frames stamped by a clock wait for the next to know their length: a second frame is
    // filled meanwhile.
    if (e->setup.rate != setup.fps) e->frame[1] = av_frame_alloc();
    if (e->stream == nullptr || e->codec == nullptr || e->packet == nullptr ||
        e->frame[0] == nullptr || (e->setup.rate != setup.fps && e->frame[1] == nullptr)) {
        problem = "out of memory";
        return nullptr;
    }
    AVCodecContext* codec = e->codec;
    codec->width = setup.width;
    codec->height = setup.height;
    codec->time_base = AVRational{1, e->clockRate};
    codec->framerate = AVRational{setup.fps, 1};
    codec->sample_aspect_ratio = AVRational{1, 1};
    codec->pix_fmt = EncoderFormat(format);
    if ((e->container->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    SetEncoderOptions(format, codec, &options);
    const int opened = avcodec_open2(codec, encoder, &options);
    av_dict_free(&options);
    if (opened < 0) {
        problem =
            std::string("cannot start the ") + format.encoder + " encoder: " + ErrorText(opened);
        return nullptr;
    }
    avcodec_parameters_from_context(e->stream->codecpar, codec);
    e->stream->time_base = codec->time_base;
    // Frames stamped by the clock have no rate of their own for the container to promise.
    if (e->setup.rate == setup.fps) e->stream->avg_frame_rate = codec->framerate;

    // A palette format's frames go to its filters, WebP's to the encoder, as our pixels are.
    const bool converted = !format.palette && codec->pix_fmt != kInputFormat;
    if (format.palette) {
        e->palette = setup.palette != nullptr
                         ? PaletteFilter::Make(kDitherGraph, setup.width, setup.height,
                                               e->clockRate, setup.palette.get(), problem)
                         : PaletteFilter::Make(kSampleAndDitherGraph, setup.width, setup.height,
                                               e->clockRate, nullptr, problem);
        if (e->palette == nullptr) return nullptr;
    } else if (converted) {
        e->convert = sws_getContext(
            setup.width, setup.height, kConvertedFormat, setup.width, setup.height, codec->pix_fmt,
            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
        if (e->convert == nullptr) {
            problem = "cannot set up the colour conversion";
            return nullptr;
        }
    }
    for (AVFrame* frame : e->frame) {
        if (frame == nullptr) continue;
        frame->format = converted ? codec->pix_fmt : kInputFormat;
        frame->width = setup.width;
        frame->height = setup.height;
        if (av_frame_get_buffer(frame, 0) < 0) {
            problem = "out of memory";
            return nullptr;
        }
    }
    e->fill = e->frame[0];

    if ((e->container->oformat->flags & AVFMT_NOFILE) == 0) {
        const int io = avio_open(&e->container->pb, e->file->WriteName().c_str(), AVIO_FLAG_WRITE);
        if (io < 0) {
            problem = "cannot write " + setup.path + ": " + ErrorText(io);
            return nullptr;
        }
    }
    AVDictionary* muxOptions = nullptr;
    // Animations loop for ever.
    if (std::string(format.muxer) == "gif" || std::string(format.muxer) == "webp")
        av_dict_set(&muxOptions, "loop", "0", 0);
    if (format.muxer == std::string("mp4")) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    const int header = avformat_write_header(e->container, &muxOptions);
    av_dict_free(&muxOptions);
    if (header < 0) {
        problem = "cannot write " + setup.path + ": " + ErrorText(header);
        return nullptr;
    }
    return std::unique_ptr<ClipWriter>(new ClipWriter(std::move(e)));
}

bool ClipWriter::AddFrame(const std::uint32_t* pixels, std::ptrdiff_t stride, std::int64_t pts) {
    Encoding& e = *encoding_;
    AVFrame* fill = e.fill;
    if (const int writable = av_frame_make_writable(fill); writable < 0)
        return e.Failed("cannot make a frame", writable);
    if (e.convert != nullptr) {
        // Converted straight from our pixels: the spare byte is ignored on the way.
        const std::uint8_t* from[4] = {reinterpret_cast<const std::uint8_t*>(pixels)};
        const int fromStride[4] = {static_cast<int>(stride * 4)};
        if (sws_scale(e.convert, from, fromStride, 0, e.setup.height, fill->data, fill->linesize) !=
            e.setup.height) {
            e.problem = "cannot convert the frame's colours";
            return false;
        }
    } else {
        const int w = e.setup.width;
        for (int y = 0; y < e.setup.height; ++y) {
            const std::uint32_t* row = pixels + y * stride;
            auto* to = reinterpret_cast<std::uint32_t*>(fill->data[0] + y * fill->linesize[0]);
            for (int x = 0; x < w; ++x) to[x] = row[x] | kOpaque;
        }
    }
    fill->pts = pts;
    if (e.frame[1] == nullptr) {
        // Frames at a steady rate last one frame each.
        e.held = fill;
        if (!e.SendHeld(pts + e.clockRate / std::max(e.setup.fps, 1))) return false;
    } else {
        // The frame before lasts until this one: held back until now, it goes with its length.
        if (e.held != nullptr && !e.SendHeld(pts)) return false;
        e.held = fill;
        e.fill = e.fill == e.frame[0] ? e.frame[1] : e.frame[0];
    }
    ++e.frames;
    e.lastPts = pts;
    return true;
}

bool ClipWriter::Finish(std::int64_t end, std::string& problem) {
    Encoding& e = *encoding_;
    bool done = e.held == nullptr || e.SendHeld(std::max(end, e.lastPts + 1));
    if (done && e.palette != nullptr) done = e.palette->Push(nullptr) && e.EncodePaletted();
    done = done && e.Encode(nullptr);
    if (!done) {
        problem = e.problem.empty() ? "cannot finish " + e.setup.path : e.problem;
        return false;
    }
    if (std::string(e.setup.format->muxer) == "gif" && e.frames > 0) {
        // The GIF's last delay, which its container has no next frame to tell.
        const std::int64_t last =
            std::clamp<std::int64_t>(end - e.lastPts, e.setup.format->shortestFrame, 65535);
        av_opt_set_int(e.container->priv_data, "final_delay", last, 0);
    }
    int trailer = av_write_trailer(e.container);
    if (trailer >= 0 && e.container->pb != nullptr) {
        avio_flush(e.container->pb);
        trailer = e.FileError();
    }
    if (trailer < 0) {
        problem = "cannot finish " + e.setup.path + ": " + ErrorText(trailer);
        return false;
    }
    if ((e.container->oformat->flags & AVFMT_NOFILE) == 0) {
        if (const int closed = avio_closep(&e.container->pb); closed < 0) {
            problem = "cannot finish " + e.setup.path + ": " + ErrorText(closed);
            return false;
        }
    }
    return e.file->Place(e.setup.format->numbered ? e.packets : e.frames, problem);
}
