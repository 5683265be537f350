// The picture decoder: a short-lived program the viewer starts for every picture. It is given
// the opened picture file and a canvas block (perhaps holding an earlier picture), puts its sandbox
// in place, and only then reads the file, sizes the block and decodes into it. A fault in a
// decoding library ends this program, never the viewer.
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "pictures/decoder/decoder_sandbox.h"
#include "pictures/decoder/picture_decoding.h"
#include "pictures/decoder_protocol.h"
#include "system/picture_formats.h"

#ifdef PLASH_DECODER_TEST_FAULTS
#include "pictures/decoder/decoder_test_faults.h"
#endif

namespace {

// Processor time for the largest picture, above the viewer's own deadline for it.
constexpr int kCpuSeconds = 30;
// Beyond the file, the canvas and the decode's own needs: the C library's and Qt's tables.
constexpr std::int64_t kMemoryMargin = std::int64_t{64} << 20;

std::int64_t Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

bool Report(const std::string& line) {
    const std::string text = line + "\n";
    return ::write(kDecoderReportFd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// The list of image readers is made, and the readers that live in plug-ins loaded, while
// files can still be opened.
void LoadReaders() {
    (void)QImageReader::supportedImageFormats();
    for (const PictureFormat& format : kPictureFormats) {
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        QImageReader reader(&empty, QByteArray(format.name).toLower());
        reader.setAutoDetectImageFormat(false);
        (void)reader.canRead();
    }
}

// Waits for the one message of the viewer that brings the picture file and the canvas block,
// which become descriptors 3 and 4: the lowest free ones, and the only ones the sandbox allows.
bool ReceiveFiles() {
    int files[DecoderFilesMessage::kFiles] = {-1, -1};
    DecoderFilesMessage message;
    ssize_t got = -1;
    do {
        got = ::recvmsg(kDecoderSocketFd, &message.header, 0);
    } while (got < 0 && errno == EINTR);
    const cmsghdr* rights = got == 1 ? CMSG_FIRSTHDR(&message.header) : nullptr;
    if (rights == nullptr || (message.header.msg_flags & MSG_CTRUNC) != 0 ||
        rights->cmsg_level != SOL_SOCKET || rights->cmsg_type != SCM_RIGHTS ||
        rights->cmsg_len != CMSG_LEN(sizeof files)) {
        return false;
    }
    std::memcpy(files, CMSG_DATA(rights), sizeof files);
    return files[0] == kDecoderPictureFd && files[1] == kDecoderCanvasFd;
}

// The decoder ends with the viewer, at once, whatever it is doing then: waiting, decoding, or
// spinning or blocked in a broken library. The kernel kills it when the viewer's thread that
// started it ends: the viewer's threads that start decoders (its interface thread and its
// decoding thread) live as long as the viewer, and a decoder waiting ahead whose thread ended is
// found dead when it is taken, and replaced. A viewer gone before that took effect shows here: it
// holds its end of the socket until it has reaped the decoder, so a socket hung up means nobody
// waits for a picture.
bool TiedToTheViewer() {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    pollfd socket{kDecoderSocketFd, POLLIN, 0};
    return ::poll(&socket, 1, 0) >= 0 && (socket.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// Decoding libraries warn about odd files; the viewer says all there is to say.
void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
    if (!TiedToTheViewer()) return kDecoderNoFiles;
    // The canvas block counts as a file to the file size limit (a user's ulimit -f may be lower
    // than a picture): sizing it past the limit fails, and is said, rather than killing.
    ::signal(SIGXFSZ, SIG_IGN);
    if (argc != 2) return kDecoderBadArguments;
    const std::string which = argv[1];
    if (which != kDecoderAllPictures && which != kDecoderBitmapsOnly) return kDecoderBadArguments;
    const PictureKinds kinds =
        which == kDecoderAllPictures ? PictureKinds::All : PictureKinds::BitmapsOnly;
    // Whatever the starting program left open goes; the decoder keeps its socket, its report
    // pipe and standard error.
    ::close_range(kDecoderPictureFd, ~0u, 0);
    std::string steps = std::to_string(Now());
    qInstallMessageHandler(QuietMessages);
    LoadReaders();
    steps += " " + std::to_string(Now());

    const std::int64_t fileBound = kMaxPictureFileBytes;
    const std::int64_t largest =
        4 * kMaxPicturePixels + DecodeWorkBytes(int{kMaxPictureSide}, int{kMaxPictureSide});
    if (!EnterDecoderSandbox(fileBound + largest + kMemoryMargin, kCpuSeconds)) {
        return kDecoderNoSandbox;
    }
    steps += " " + std::to_string(Now());
    if (!ReceiveFiles()) return kDecoderNoFiles;
    steps += " " + std::to_string(Now());
    try {
        PictureBytes bytes;
        if (!ReadPictureBytes(kDecoderPictureFd, bytes)) return kDecoderNoPicture;
        steps += " " + std::to_string(Now());
        std::span<const char> picture = bytes.View();
#ifdef PLASH_DECODER_TEST_FAULTS
        picture = MisbehaveOnMarker(picture);
#endif
        bool outOfMemory = false;
        bool pastFileLimit = false;
        std::int64_t mapped = 0;
        const auto block = [&](const CanvasRequest& request) -> std::uint32_t* {
            const auto blockBytes = static_cast<std::size_t>(4) * request.width * request.height;
            if (!Report(std::string(kDecoderSizeLine) + " " + std::to_string(request.width) + " " +
                        std::to_string(request.height) + " " +
                        std::to_string(request.pictureWidth) + " " +
                        std::to_string(request.pictureHeight)) ||
                !LowerDecoderMemory(static_cast<std::int64_t>(bytes.size) +
                                    static_cast<std::int64_t>(blockBytes) + request.workBytes +
                                    kMemoryMargin)) {
                return nullptr;
            }
            if (::ftruncate(kDecoderCanvasFd, static_cast<off_t>(blockBytes)) != 0) {
                pastFileLimit = errno == EFBIG;
                return nullptr;
            }
            // In one call rather than a fault for every page: the viewer's block from its
            // last picture already has its pages.
            void* at = ::mmap(nullptr, blockBytes, PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_POPULATE, kDecoderCanvasFd, 0);
            if (at == MAP_FAILED) {
                outOfMemory = true;
                return nullptr;
            }
            mapped = Now();
            return static_cast<std::uint32_t*>(at);
        };
        std::uint32_t* filled = nullptr;
        const DecodedPicture size =
            DecodePicture(picture, kinds, [&](const CanvasRequest& request) {
                filled = block(request);
                return filled;
            });
        if (outOfMemory) return kDecoderOutOfMemory;
        if (pastFileLimit) return kDecoderBlockPastFileLimit;
        if (size.width == 0) {
            Report(std::string(kDecoderProblemLine) + " " +
                   std::to_string(static_cast<int>(size.problem)));
            return kDecoderNoPicture;
        }
        ::munmap(filled, static_cast<std::size_t>(4) * size.width * size.height);
        steps += " " + std::to_string(mapped) + " " + std::to_string(Now());
        return Report(std::string(kDecoderDoneLine) + " " + steps) ? kDecoderDecoded
                                                                   : kDecoderNoPicture;
    } catch (const std::bad_alloc&) {
        return kDecoderOutOfMemory;
    }
}
