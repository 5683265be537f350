// What the viewer and its picture decoder program agree on: the descriptors the decoder is
// given, the message that brings its files, the lines it reports, and its exit codes.
#pragma once

#include <sys/socket.h>

#include <cstddef>

// The decoder's descriptors: the socket it waits on for its files on standard input, the report
// pipe on standard output; then, received over the socket in one message, the picture file
// (read only) and the canvas block to size and fill.
inline constexpr int kDecoderSocketFd = 0;
inline constexpr int kDecoderPictureFd = 3;
inline constexpr int kDecoderCanvasFd = 4;
inline constexpr int kDecoderReportFd = 1;
inline constexpr int kDecoderFirstStrayFd = 5;

// The one message that brings the decoder its two files: a byte, with the picture's and then the
// block's descriptor beside it, which the decoder receives as kDecoderPictureFd and
// kDecoderCanvasFd (the lowest free numbers, in that order).
struct DecoderFilesMessage {
    static constexpr std::size_t kFiles = 2;
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(kFiles * sizeof(int))] = {};
    msghdr header{};

    DecoderFilesMessage() {
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    DecoderFilesMessage(const DecoderFilesMessage&) = delete;
    DecoderFilesMessage& operator=(const DecoderFilesMessage&) = delete;
};

// The single argument: which pictures the build reads.
inline constexpr char kDecoderAllPictures[] = "all";
inline constexpr char kDecoderBitmapsOnly[] = "bitmaps";

// Report lines: "size W H PW PH" once the header was checked (the block's size, then the
// picture's own, larger when it is decoded smaller to keep within its memory bound), "done" and the
// moments of its steps once the block is filled: the monotonic clock in nanoseconds when main
// began, when the readers were loaded, when the sandbox was in place, when its files came, when the
// file was read, when the block was mapped and when it was decoded.
inline constexpr char kDecoderSizeLine[] = "size";
inline constexpr char kDecoderDoneLine[] = "done";
// "problem N" before it ends without a picture: N is the PictureProblem.
inline constexpr char kDecoderProblemLine[] = "problem";
inline constexpr int kDecoderSteps = 7;

enum DecoderExit {
    kDecoderDecoded = 0,
    kDecoderNoPicture = 1,    // not a picture it reads: what an unreadable file gives
    kDecoderNoSandbox = 2,    // the limits or the filter could not be put in place
    kDecoderOutOfMemory = 3,  // the picture did not fit the memory bound
    kDecoderBadArguments = 4,
    kDecoderNoFiles = 5,             // the viewer ended, or sent other than its two files
    kDecoderBlockPastFileLimit = 6,  // the block would pass the file size limit it was given
};
