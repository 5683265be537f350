// Limits and the system call filter of the picture decoder, with libseccomp. Everything the
// decoder needs from outside is in place before the filter goes in: the libraries and image
// readers loaded, the socket its picture and canvas block come over.
#include "pictures/decoder/decoder_sandbox.h"

#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "pictures/decoder/picture_decoding.h"
#include "pictures/decoder_protocol.h"

namespace {

// The sanitizers' runtime checks whether memory can be read by writing it into a pipe, and
// sets up a signal stack of its own.
#if defined(__SANITIZE_ADDRESS__)
#define PLASH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLASH_SANITIZED 1
#endif
#endif
#ifdef PLASH_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// Descriptors a sanitized decoder may open beyond its own: one such pipe.
constexpr int kSanitizerFds = kSanitized ? 2 : 0;

// Address space mapped when the sandbox was entered: the program and its libraries.
std::int64_t mappedOnEntry = 0;

std::int64_t MappedBytes() {
    // The first figure of statm is the size of every mapping, in pages.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return std::int64_t{pages} * ::sysconf(_SC_PAGESIZE);
}

// Sets the limit, soft and hard, to the value or to the hard limit the decoder was started with
// when that is lower: no process can raise its hard limit, so asking for more would fail, and a
// bound the user set for the viewer (ulimit, prlimit) then holds for its decoder, which goes on
// within it. A soft limit alone is the user's own to raise, and the decoder's own bound counts
// (the canvas block is a file to the file size limit, though nothing reaches a disk). Lowering it
// later works the same way.
bool Limit(int resource, std::int64_t value) {
    rlimit current{};
    if (::getrlimit(resource, &current) != 0) return false;
    auto v = static_cast<rlim_t>(value);
    if (current.rlim_max != RLIM_INFINITY) v = std::min(v, current.rlim_max);
    const rlimit limit{v, v};
    return ::setrlimit(resource, &limit) == 0;
}

// A condition on a call's argument (libseccomp's SCMP_A* macros are C compound literals).
scmp_arg_cmp Arg(unsigned argument, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
    return {argument, op, a, b};
}

bool InstallFilter() {
    // Anything not allowed ends the process at once, before the call does anything.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr) return false;
    bool ok = true;
    const auto allow = [&](int call, std::initializer_list<scmp_arg_cmp> args = {}) {
        ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call,
                                          static_cast<unsigned>(args.size()), args.begin()) == 0;
    };
    for (const int call : {SCMP_SYS(read),
                           SCMP_SYS(pread64),
                           SCMP_SYS(lseek),
                           SCMP_SYS(fstat),
                           SCMP_SYS(munmap),
                           SCMP_SYS(mremap),
                           SCMP_SYS(madvise),
                           SCMP_SYS(brk),
                           SCMP_SYS(futex),
                           SCMP_SYS(exit),
                           SCMP_SYS(exit_group),
                           SCMP_SYS(rt_sigreturn),
                           SCMP_SYS(rt_sigprocmask),
                           SCMP_SYS(getpid),
                           SCMP_SYS(gettid),
                           SCMP_SYS(clock_gettime),
                           SCMP_SYS(getrandom),
                           SCMP_SYS(sched_yield),
                           SCMP_SYS(sched_getaffinity),
                           SCMP_SYS(close)}) {
        allow(call);
    }
    // No call that takes a path is allowed, newfstatat neither: a filter sees the address of its
    // path, not the text, so an empty one could not be told from "/etc/shadow". The decoder asks
    // the plain fstat above.
    // Reports on standard output, messages (an abort's) on standard error.
    for (const int fd : {kDecoderReportFd, 2}) {
        allow(SCMP_SYS(write), {Arg(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd))});
        allow(SCMP_SYS(writev), {Arg(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd))});
    }
    // The one message that brings its files, on its socket alone.
    allow(SCMP_SYS(recvmsg), {Arg(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(kDecoderSocketFd))});
    allow(SCMP_SYS(ftruncate), {Arg(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(kDecoderCanvasFd))});
    // Memory, never executable: no code can be brought in.
    allow(SCMP_SYS(mmap), {Arg(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    allow(SCMP_SYS(mprotect), {Arg(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    // Its own limits, which without privileges it can only lower.
    allow(SCMP_SYS(prlimit64), {Arg(0, SCMP_CMP_EQ, 0)});
    // An abort signals the process itself.
    allow(SCMP_SYS(tgkill), {Arg(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()))});
    if (kSanitized) {
        allow(SCMP_SYS(pipe2));
        allow(SCMP_SYS(sigaltstack));
        allow(SCMP_SYS(write));
    }
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

}  // namespace

// The sanitizer's own reports need what the sandbox forbids (ptrace for the leak check at exit,
// files and programs to name the code of a fault): a sanitized decoder faults and runs out of
// memory as the shipped one does. The fuzz targets check the same decoding routine.
#ifdef PLASH_SANITIZED
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:handle_segv=0:allocator_may_return_null=1:color=never";
}
#endif

bool EnterDecoderSandbox(std::int64_t bytes, int cpuSeconds) {
    mappedOnEntry = MappedBytes();
    if (mappedOnEntry <= 0) return false;
    // A fault writes no core file; the picture stays with its owner.
    const bool limited = Limit(RLIMIT_CORE, 0) &&
                         Limit(RLIMIT_NOFILE, kDecoderFirstStrayFd + kSanitizerFds) &&
                         Limit(RLIMIT_FSIZE, 4 * kMaxPicturePixels) &&
                         Limit(RLIMIT_CPU, cpuSeconds) && LowerDecoderMemory(bytes);
    return limited && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && InstallFilter();
}

bool LowerDecoderMemory(std::int64_t bytes) {
    return Limit(RLIMIT_AS, mappedOnEntry + bytes);
}
