// Demuxing and decoding a clip into 0x00RRGGBB frames, and the animations' loop counts.
#include "tests/support/clip_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tests/support/temp_folder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Reads written clips back in two ways: decoding them through libavformat and libavcodec, and
// walking the raw bytes of GIF and WebP containers. In the decoding path one failed flag stops the
// later steps, yet control still reaches the shared cleanup at the end. The byte readers load the
// whole file and compare lengths before they index, since the little-endian helper here checks no
// bounds itself. Frames kept by the decoder can go straight into the noise comparison, which looks
// at the low 24 bits of a pixel.
std::uint32_t Le24(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16;
}

}  // namespace

ReadBack ReadClipBack(const std::string& path, int keep) {
    ReadBack back;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return back;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* convert = nullptr;
    bool failed = avformat_find_stream_info(input, nullptr) < 0;
    const int index =
        failed ? -1 : av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* stream = input->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        codec = avcodec_alloc_context3(decoder);
        failed = decoder == nullptr || avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
                 avcodec_open2(codec, decoder, nullptr) < 0;
        std::int64_t first = std::numeric_limits<std::int64_t>::max();
        std::int64_t end = std::numeric_limits<std::int64_t>::min();
        auto drain = [&] {
            while (!failed) {
                const int got = avcodec_receive_frame(codec, frame);
                if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
                if (got < 0) {
                    failed = true;
                    return;
                }
                back.width = frame->width;
                back.height = frame->height;
                if (back.frames++ < keep) {
                    convert = sws_getCachedContext(
                        convert, frame->width, frame->height,
                        static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                        AV_PIX_FMT_BGR0, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                        nullptr, nullptr, nullptr);
                    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(frame->width) *
                                                      frame->height);
                    std::uint8_t* to[4] = {reinterpret_cast<std::uint8_t*>(pixels.data())};
                    int strides[4] = {frame->width * 4};
                    sws_scale(convert, frame->data, frame->linesize, 0, frame->height, to, strides);
                    for (std::uint32_t& p : pixels) p &= 0x00FFFFFFu;
                    back.kept.push_back(std::move(pixels));
                }
            }
        };
        while (!failed && av_read_frame(input, packet) >= 0) {
            if (packet->stream_index == index) {
                // From the first frame's start to the last one's end, as a player shows them.
                if (packet->pts != AV_NOPTS_VALUE) {
                    first = std::min(first, packet->pts);
                    end = std::max(end, packet->pts + packet->duration);
                }
                failed = avcodec_send_packet(codec, packet) < 0;
                drain();
            }
            av_packet_unref(packet);
        }
        if (!failed) {
            avcodec_send_packet(codec, nullptr);
            drain();
        }
        if (end > first)
            back.seconds = static_cast<double>(end - first) * av_q2d(stream->time_base);
        back.played = !failed;
    }
    sws_freeContext(convert);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&input);
    return back;
}

std::optional<int> GifLoopCount(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    // Application extension block: 0x21 0xFF 0x0B "NETSCAPE2.0" 0x03 0x01 count(16 bits) 0x00.
    const std::size_t at = bytes.find("NETSCAPE2.0");
    // From the name's start come 11 bytes of name, two fixed bytes at 11 and 12, the count at 13
    // and 14, and the terminator at 15, hence 16 in all. The low byte comes first, so 0x05 0x00
    // gives 5.
    if (at == std::string::npos || at + 16 > bytes.size()) return std::nullopt;
    return static_cast<unsigned char>(bytes[at + 13]) | static_cast<unsigned char>(bytes[at + 14])
                                                            << 8;
}

WebpAnimation ReadWebpAnimation(const std::string& path) {
    WebpAnimation animation;
    const std::string b = ReadWholeFile(path);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WEBP") != 0)
        return animation;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string fourcc = b.substr(at, 4);
        const std::uint32_t size =
            Le24(b, at + 4) | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 7]))
                                  << 24;
        const std::size_t body = at + 8;
        if (body + size > b.size()) break;
        if (fourcc == "VP8X" && size >= 10) {
            animation.width = static_cast<int>(Le24(b, body + 4)) + 1;
            animation.height = static_cast<int>(Le24(b, body + 7)) + 1;
        } else if (fourcc == "ANIM" && size >= 6) {
            animation.loops = static_cast<unsigned char>(b[body + 4]) |
                              static_cast<unsigned char>(b[body + 5]) << 8;
        } else if (fourcc == "ANMF" && size >= 16) {
            ++animation.frames;
            animation.durations.push_back(static_cast<int>(Le24(b, body + 12)));
            animation.milliseconds += animation.durations.back();
        }
        at = body + size + (size & 1);
    }
    return animation;
}

double Psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // Frames that cannot be compared get 0, the lowest value the formula can reach, so they fail a
    // minimum.
    if (a.size() != b.size() || a.empty()) return 0;
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const double d = static_cast<double>((a[i] >> shift) & 0xFF) -
                             static_cast<double>((b[i] >> shift) & 0xFF);
            squares += d * d;
        }
    }
    if (squares == 0) return std::numeric_limits<double>::infinity();
    // Each pixel gives three samples. If every colour is off by 1, the mean is 1 and the result
    // about 48.1 dB.
    const double mse = squares / (3.0 * static_cast<double>(a.size()));
    return 10 * std::log10(255.0 * 255.0 / mse);
}
