// Encoding with libavcodec into a container of libavformat, frames converted by libswscale.
#include "media/clip_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "media/library_log.h"
#include "media/palette_filter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Our pixels as bytes: blue, green, red, then the spare byte, set opaque on the way in.
constexpr AVPixelFormat kInputFormat = AV_PIX_FMT_BGRA;
// The same bytes when a conversion reads them, which looks past the spare byte.
constexpr AVPixelFormat kConvertedFormat = AV_PIX_FMT_BGR0;
constexpr std::uint32_t kOpaque = 0xFF000000u;
// The limit is exclusive: 1920 x 1080 itself keeps the normal tuning, while 3840 x 2160, four
// times as many pixels, does not.
constexpr std::int64_t kFullHdPixels = 1920 * 1080;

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
        // The longest gap between keyframes, in frames: 10 seconds at 25 fps. A longer gap saves
        // space but makes seeking slower.
        codec->gop_size = 250;
        // Beyond full HD the lookahead's and the frame threads' pictures would take most of a
        // gigabyte: one frame in flight keeps a 4K clip within a few hundred megabytes.
        if (static_cast<std::int64_t>(codec->width) * codec->height > kFullHdPixels)
            av_dict_set(options, "tune", "zerolatency", 0);
    } else if (encoder == "libvpx-vp9") {
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "row-mt", "1", 0);
        av_dict_set(options, "crf", "30", 0);
        // With a bit rate of zero, libvpx takes crf as a constant quality instead of a cap within
        // a target rate.
        av_dict_set(options, "b", "0", 0);
        av_dict_set(options, "lag-in-frames", "0", 0);  // no frames held back for a second pass
        codec->gop_size = 250;
    } else if (encoder == "libwebp_anim") {
        av_dict_set(options, "quality", "80", 0);
    }
    if (EncoderFormat(format) == AV_PIX_FMT_YUV420P) {
        // Tagged as converted, so players turn it back to the same colours.
        codec->color_range = AVCOL_RANGE_MPEG;
        // libswscale converts RGB with the BT.601 matrix by default, and these tags name the same
        // one. Untagged, an HD clip may be taken for BT.709 and shown with shifted colours.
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

// Owns every library object of one clip. Open fills it step by step and can return at any point,
// since the destructor copes with members that are still null and deletes the output unless
// finished is set.
struct ClipWriter::Encoding {
    ClipSetup setup;
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* input = nullptr;    // BGRA, our pixels made opaque, for encoders that take them
    AVFrame* encoded = nullptr;  // in the encoder's format, when that differs
    AVPacket* packet = nullptr;
    std::unique_ptr<PaletteFilter> palette;
    // Frames accepted so far. It is also the next frame's timestamp, and tells RemoveWritten how
    // many numbered files may exist.
    int frames = 0;
    // Set once output may exist on disk, also for muxers that open their own files; until then
    // nothing is deleted.
    bool fileOpen = false;
    bool finished = false;

    ~Encoding() {
        if (fileOpen && !finished) {
            // Closing the half-written file before it goes.
            if (container != nullptr && (container->oformat->flags & AVFMT_NOFILE) == 0)
                avio_closep(&container->pb);
        }
        sws_freeContext(convert);
        av_frame_free(&input);
        av_frame_free(&encoded);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (container != nullptr) {
            // avio_closep leaves pb null, so a file closed above or in Finish is not closed twice.
            // avformat_free_context does not close it, so this must come first.
            if ((container->oformat->flags & AVFMT_NOFILE) == 0 && container->pb != nullptr)
                avio_closep(&container->pb);
            avformat_free_context(container);
        }
        if (!finished) RemoveWritten();
    }

    void RemoveWritten() const {
        if (!fileOpen) return;
        std::error_code error;
        if (setup.format->numbered) {
            // One past the count, because a frame that failed midway may have left a file without
            // being counted: after 2 good frames, names 1 to 3 are tried. A missing file is no
            // error to remove.
            for (int i = 1; i <= frames + 1; ++i)
                std::filesystem::remove(NumberedName(setup.path, i), error);
        } else {
            std::filesystem::remove(setup.path, error);
        }
    }

    // Sends the frame (nullptr: the end) and writes every packet the encoder gives back.
    bool Encode(AVFrame* frame) {
        // The encoder never refuses a frame for being full, because each call drains its packets
        // before returning.
        if (avcodec_send_frame(codec, frame) < 0) return false;
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input before it gives another packet; EOF comes
            // once a flush is complete. Both are normal ends of the loop, so a frame may yield no
            // packet yet.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            // The muxer may have replaced the stream's time base when the header was written. WebM
            // counts milliseconds, so at 25 fps timestamp 3 becomes 120.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves it blank, so the same packet
            // serves the next round.
            if (av_interleaved_write_frame(container, packet) < 0) return false;
        }
    }

    // Getting no frame is a success: without a ready-made palette the filter holds everything back
    // until its input ends.
    bool EncodePaletted() {
        while (AVFrame* frame = palette->Pull()) {
            if (!Encode(frame)) return false;
        }
        return true;
    }
};

ClipWriter::ClipWriter(std::unique_ptr<Encoding> encoding) : encoding_(std::move(encoding)) {}
ClipWriter::~ClipWriter() = default;

int ClipWriter::FramesAdded() const {
    return encoding_->frames;
}

std::unique_ptr<ClipWriter> ClipWriter::Open(const ClipSetup& setup, std::string& problem) {
    QuietLibraryLog();
    auto e = std::make_unique<Encoding>();
    // The copy also shares ownership of the palette, so the caller may drop its own setup after
    // Open.
    e->setup = setup;
    const ClipFormat& format = *setup.format;
    const AVCodec* encoder = avcodec_find_encoder_by_name(format.encoder);
    if (encoder == nullptr) {
        problem = std::string("this build of FFmpeg has no ") + format.encoder + " encoder";
        return nullptr;
    }
    if (avformat_alloc_output_context2(&e->container, nullptr, format.muxer, setup.path.c_str()) <
        0) {
        problem = "cannot make a container for " + setup.path;
        return nullptr;
    }
    e->stream = avformat_new_stream(e->container, nullptr);
    e->codec = avcodec_alloc_context3(encoder);
    e->packet = av_packet_alloc();
    e->input = av_frame_alloc();
    if (e->stream == nullptr || e->codec == nullptr || e->packet == nullptr ||
        e->input == nullptr) {
        problem = "out of memory";
        return nullptr;
    }
    AVCodecContext* codec = e->codec;
    codec->width = setup.width;
    codec->height = setup.height;
    // One tick per frame, so a frame's number is its timestamp: at 25 fps frame 50 falls at 2
    // seconds.
    codec->time_base = AVRational{1, setup.fps};
    codec->framerate = AVRational{setup.fps, 1};
    codec->sample_aspect_ratio = AVRational{1, 1};
    codec->pix_fmt = EncoderFormat(format);
    // Containers such as MP4 keep the codec's headers once, in the file's header. The flag works
    // only if set before the encoder is opened.
    if ((e->container->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    SetEncoderOptions(format, codec, &options);
    const int opened = avcodec_open2(codec, encoder, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        problem =
            std::string("cannot start the ") + format.encoder + " encoder: " + ErrorText(opened);
        return nullptr;
    }
    // Must follow avcodec_open2, which fills in the extra data the container's header needs.
    avcodec_parameters_from_context(e->stream->codecpar, codec);
    e->stream->time_base = codec->time_base;
    e->stream->avg_frame_rate = codec->framerate;

    // The palette filter is fed BGRA too, although its encoder takes PAL8. Converted formats read
    // the caller's pixels directly, so their input frame never gets a buffer.
    if (format.palette || codec->pix_fmt == kInputFormat) {
        e->input->format = kInputFormat;
        e->input->width = setup.width;
        e->input->height = setup.height;
        if (av_frame_get_buffer(e->input, 0) < 0) {
            problem = "out of memory";
            return nullptr;
        }
    }
    if (format.palette) {
        // A ready palette lets frames be dithered as they arrive; otherwise one graph must both
        // sample and dither, with the cost in memory that ClipSetup describes.
        e->palette = setup.palette != nullptr
                         ? PaletteFilter::Make(kDitherGraph, setup.width, setup.height, setup.fps,
                                               setup.palette.get(), problem)
                         : PaletteFilter::Make(kSampleAndDitherGraph, setup.width, setup.height,
                                               setup.fps, nullptr, problem);
        if (e->palette == nullptr) return nullptr;
    } else if (codec->pix_fmt != kInputFormat) {
        e->encoded = av_frame_alloc();
        // Both sizes are equal, so only the pixel format changes and the picture is not scaled.
        e->convert = sws_getContext(
            setup.width, setup.height, kConvertedFormat, setup.width, setup.height, codec->pix_fmt,
            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
        if (e->encoded == nullptr || e->convert == nullptr) {
            problem = "cannot set up the colour conversion";
            return nullptr;
        }
        e->encoded->format = codec->pix_fmt;
        e->encoded->width = setup.width;
        e->encoded->height = setup.height;
        if (av_frame_get_buffer(e->encoded, 0) < 0) {
            problem = "out of memory";
            return nullptr;
        }
    }

    // The image sequence muxer has AVFMT_NOFILE set and opens each numbered file itself, so there
    // is no single file to open here.
    if ((e->container->oformat->flags & AVFMT_NOFILE) == 0) {
        const int io = avio_open(&e->container->pb, setup.path.c_str(), AVIO_FLAG_WRITE);
        if (io < 0) {
            problem = "cannot write " + setup.path + ": " + ErrorText(io);
            return nullptr;
        }
    }
    // Set before the header is written, so that a failure there still removes the file just
    // created.
    e->fileOpen = true;
    AVDictionary* muxOptions = nullptr;
    // Animations loop for ever.
    if (std::string(format.muxer) == "gif" || std::string(format.muxer) == "webp")
        av_dict_set(&muxOptions, "loop", "0", 0);
    // Moves the index to the front of the file when the trailer is written, so playback can start
    // before the whole file is loaded.
    if (format.muxer == std::string("mp4")) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    const int header = avformat_write_header(e->container, &muxOptions);
    av_dict_free(&muxOptions);
    if (header < 0) {
        problem = "cannot write " + setup.path + ": " + ErrorText(header);
        return nullptr;
    }
    // The constructor is private, which make_unique cannot reach.
    return std::unique_ptr<ClipWriter>(new ClipWriter(std::move(e)));
}

bool ClipWriter::AddFrame(const std::uint32_t* pixels, std::ptrdiff_t stride) {
    Encoding& e = *encoding_;
    // A frame that fails is not counted, so timestamps have no gaps.
    const std::int64_t pts = e.frames;
    bool sent = false;
    if (e.convert != nullptr) {
        // Converted straight from our pixels: the spare byte is ignored on the way.
        const std::uint8_t* from[4] = {reinterpret_cast<const std::uint8_t*>(pixels)};
        // libswscale wants bytes: a stride of 1920 pixels becomes 7680.
        const int fromStride[4] = {static_cast<int>(stride * 4)};
        // The encoder may still refer to the previous picture's buffer, so it must be made
        // writable before the conversion. sws_scale returns the rows it produced, and fewer than
        // the full height counts as failure.
        sent = av_frame_make_writable(e.encoded) >= 0 &&
               sws_scale(e.convert, from, fromStride, 0, e.setup.height, e.encoded->data,
                         e.encoded->linesize) == e.setup.height;
        e.encoded->pts = pts;
        sent = sent && e.Encode(e.encoded);
    } else {
        if (av_frame_make_writable(e.input) < 0) return false;
        const int w = e.setup.width;
        for (int y = 0; y < e.setup.height; ++y) {
            const std::uint32_t* row = pixels + y * stride;
            auto* to =
                reinterpret_cast<std::uint32_t*>(e.input->data[0] + y * e.input->linesize[0]);
            for (int x = 0; x < w; ++x) to[x] = row[x] | kOpaque;
        }
        e.input->pts = pts;
        sent = e.palette != nullptr ? e.palette->Push(e.input) && e.EncodePaletted()
                                    : e.Encode(e.input);
    }
    if (sent) ++e.frames;
    return sent;
}

// Ends the stages in the order data flows: palette filter, encoder, container, file. Each one may
// still hold frames or bytes that the next needs. On failure finished stays false, and the file
// goes when the writer is destroyed.
bool ClipWriter::Finish(std::string& problem) {
    Encoding& e = *encoding_;
    bool done = true;
    if (e.palette != nullptr) done = e.palette->Push(nullptr) && e.EncodePaletted();
    done = done && e.Encode(nullptr);
    // The trailer is written only when every earlier stage has drained; -1 stands in for an error
    // otherwise.
    const int trailer = done ? av_write_trailer(e.container) : -1;
    if (trailer < 0) {
        problem = "cannot finish " + e.setup.path;
        return false;
    }
    if ((e.container->oformat->flags & AVFMT_NOFILE) == 0) {
        // Closing flushes the last buffered bytes, so a full disk may show up only here.
        if (avio_closep(&e.container->pb) < 0) {
            problem = "cannot finish " + e.setup.path;
            return false;
        }
    }
    e.finished = true;
    return true;
}
