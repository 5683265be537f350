// Decoders started ahead: the socket they wait on is their standard input, so the two files
// they receive come in as descriptors 3 and 4, the numbers their sandbox allows.
#include "pictures/warm_decoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "pictures/decoder_protocol.h"

namespace {

// Descriptors the decoder gets by number are moved above those numbers first: a dup2 onto
// the same number would keep its close-on-exec flag.
int AboveDecoderFds(int fd) {
    if (fd < 0 || fd >= kDecoderFirstStrayFd) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kDecoderFirstStrayFd);
    ::close(fd);
    return moved;
}

pid_t Spawn(const std::string& program, PictureKinds kinds, int socket, int report) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, socket, kDecoderSocketFd);
    // Decoding libraries complain about odd files; the viewer says what there is to say.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report, kDecoderReportFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The decoder starts with every signal at its default and none blocked, whatever the
    // viewer set for itself.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string which = kinds == PictureKinds::All ? kDecoderAllPictures : kDecoderBitmapsOnly;
    std::string name = program;
    char* const argv[] = {name.data(), which.data(), nullptr};
    char* const envp[] = {nullptr};  // nothing of the viewer's environment steers it
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool SpawnDecoder(const std::string& program, PictureKinds kinds, DecoderProcess& decoder) {
    int sockets[2];
    int pipeFds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) return false;
    Fd ours(AboveDecoderFds(sockets[0]));
    Fd theirs(AboveDecoderFds(sockets[1]));
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    Fd reading(AboveDecoderFds(pipeFds[0]));
    Fd writing(AboveDecoderFds(pipeFds[1]));
    if (ours.Get() < 0 || theirs.Get() < 0 || reading.Get() < 0 || writing.Get() < 0) {
        return false;
    }
    decoder.spawned = std::chrono::steady_clock::now();
    decoder.pid = Spawn(program, kinds, theirs.Get(), writing.Get());
    decoder.started = std::chrono::steady_clock::now();
    if (decoder.pid < 0) return false;
    decoder.process.Reset(static_cast<int>(::syscall(SYS_pidfd_open, decoder.pid, 0)));
    decoder.socket = std::move(ours);
    decoder.report = std::move(reading);
    return true;
}

// The decoder started ahead, which decoder for which pictures it is, and which process
// started it: a child made by fork inherits this, but not the decoder as its own child.
struct Warm {
    DecoderProcess decoder;
    std::string program;
    PictureKinds kinds = PictureKinds::All;
    pid_t owner = -1;
};

Warm& Waiting() {
    static Warm warm;
    return warm;
}

// Pictures are decoded on a thread of their own, and the first decoder is started ahead on the
// user-interface thread.
std::mutex& WarmLock() {
    static std::mutex lock;
    return lock;
}

bool StillWaiting(const DecoderProcess& decoder) {
    int status = 0;
    return ::waitpid(decoder.pid, &status, WNOHANG) == 0;
}

}  // namespace

void Fd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool TakeDecoder(const std::string& program, PictureKinds kinds, DecoderProcess& decoder) {
    const std::lock_guard<std::mutex> held(WarmLock());
    Warm& warm = Waiting();
    if (warm.decoder.pid >= 0 && warm.owner != ::getpid()) {
        warm = {};  // a forked copy of the viewer's state: the decoder is the parent's
    }
    if (warm.decoder.pid >= 0) {
        DecoderProcess taken = std::move(warm.decoder);
        warm.decoder.pid = -1;
        // One that died while it waited is reaped by the look; one for another program or
        // other pictures is ended.
        if (StillWaiting(taken) && warm.program == program && warm.kinds == kinds) {
            decoder = std::move(taken);
            return true;
        }
        if (taken.pid >= 0) EndDecoder(taken);
    }
    decoder = {};
    return SpawnDecoder(program, kinds, decoder);
}

bool HandFiles(DecoderProcess& decoder, int picture, int canvas) {
    // In this order they become the decoder's descriptors 3 and 4.
    const int files[DecoderFilesMessage::kFiles] = {picture, canvas};
    DecoderFilesMessage message;
    cmsghdr* rights = CMSG_FIRSTHDR(&message.header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof files);
    std::memcpy(CMSG_DATA(rights), files, sizeof files);
    ssize_t sent = -1;
    do {
        sent = ::sendmsg(decoder.socket.Get(), &message.header, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == 1;
}

void EndDecoder(DecoderProcess& decoder) {
    if (decoder.pid < 0) return;
    ::kill(decoder.pid, SIGKILL);
    while (::waitpid(decoder.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    decoder = {};
}

void StartWarmDecoder(const std::string& program, PictureKinds kinds) {
    if (program.empty()) return;  // no decoder found: the load says so
    const std::lock_guard<std::mutex> held(WarmLock());
    Warm& warm = Waiting();
    if (warm.decoder.pid >= 0 && warm.owner == ::getpid()) return;
    warm = {};
    if (SpawnDecoder(program, kinds, warm.decoder)) {
        warm.program = program;
        warm.kinds = kinds;
        warm.owner = ::getpid();
    } else {
        warm.decoder = {};
    }
}

void StopWarmDecoder() {
    const std::lock_guard<std::mutex> held(WarmLock());
    Warm& warm = Waiting();
    if (warm.owner == ::getpid()) EndDecoder(warm.decoder);
    warm = {};
}

pid_t WarmDecoderId() {
    const std::lock_guard<std::mutex> held(WarmLock());
    const Warm& warm = Waiting();
    return warm.owner == ::getpid() ? warm.decoder.pid : -1;
}
