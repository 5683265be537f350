// The clip's file until it is complete, and the step that names it. Ours, not FFmpeg's
// atomic_writing (a sequence's frames only, each one replacing the old frame at once) nor a
// library's save file: the unnamed file, the link without replacing, and only regular files
// replaced are what keep whatever was there.
#include "media/clip_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "media/clip_formats.h"

namespace fs = std::filesystem;

namespace {

// Names tried for a free one before giving up.
constexpr int kMostNameForms = 9999;

std::string FolderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

std::string NameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

std::string ProcName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string TempName(const std::string& path) {
    return path + "." + std::to_string(::getpid()) + ".tmp";
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

bool Absent(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Moves from to to unless to exists; errno EEXIST when it does.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a second link fails as well on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

void SyncFolder(const std::string& path) {
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

}  // namespace

std::string NotReplaceable(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return "cannot look at '" + path + "': " + ErrnoText(errno);
    }
    const char* kind = S_ISREG(st.st_mode)    ? nullptr
                       : S_ISDIR(st.st_mode)  ? "a folder"
                       : S_ISLNK(st.st_mode)  ? "a symbolic link"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "something";
    if (kind == nullptr) return {};
    return "'" + path + "' is " + kind + ", not a regular file; it is left alone";
}

std::unique_ptr<ClipFile> ClipFile::Make(const std::string& path, bool numbered,
                                         ClipPlacement placement, std::string& problem) {
    std::unique_ptr<ClipFile> file(new ClipFile);
    file->path_ = path;
    file->numbered_ = numbered;
    file->placement_ = placement;
    const std::string folder = FolderOf(path);
    if (numbered) {
        std::string pattern = folder + "/.clip-frames-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            problem = "cannot write in '" + folder + "': " + ErrnoText(errno);
            return nullptr;
        }
        file->staged_ = pattern;
        file->writeName_ = "file:" + pattern + "/" + NameOf(path);
        return file;
    }
    // No name until it is complete, so a clip killed half way leaves nothing at all.
    file->fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (file->fd_ >= 0 && ::access(ProcName(file->fd_).c_str(), F_OK) == 0) {
        file->writeName_ = "file:" + ProcName(file->fd_);
        return file;
    }
    if (file->fd_ >= 0) ::close(std::exchange(file->fd_, -1));
    // Without unnamed files (or /proc to reach one): a temporary name beside the clip.
    const std::string temp = TempName(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && NotReplaceable(temp).empty() && ::unlink(temp.c_str()) == 0)
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        problem = "cannot write '" + temp + "': " + ErrnoText(errno);
        return nullptr;
    }
    ::close(fd);
    file->staged_ = temp;
    file->writeName_ = "file:" + temp;
    return file;
}

std::string ClipFile::FramePath(int number) const {
    return NumberedName(staged_ + "/" + NameOf(path_), number);
}

ClipFile::~ClipFile() {
    if (!done_) RemoveStaged();
    if (fd_ >= 0) ::close(fd_);
}

void ClipFile::RemoveStaged() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));  // an unnamed file goes with its descriptor
    if (staged_.empty()) return;
    std::error_code error;
    // Our own folder or temporary file: nothing in it is anyone else's.
    fs::remove_all(staged_, error);
    staged_.clear();
}

bool ClipFile::Place(int frames, std::string& problem) {
    const bool placed = numbered_ ? PlaceSequence(frames, problem) : PlaceFile(problem);
    if (!placed) return false;
    done_ = true;
    RemoveStaged();
    SyncFolder(placed_);
    return true;
}

bool ClipFile::PlaceFile(std::string& problem) {
    const bool unnamed = fd_ >= 0;
    if (unnamed && ::fsync(fd_) != 0) {
        problem = "cannot finish '" + path_ + "': " + ErrnoText(errno);
        return false;
    }
    // Gives the clip the name to, without replacing anything there.
    auto name = [&](const std::string& to) {
        if (unnamed)
            return ::linkat(AT_FDCWD, ProcName(fd_).c_str(), AT_FDCWD, to.c_str(),
                            AT_SYMLINK_FOLLOW) == 0;
        if (!MoveWithoutReplacing(staged_, to)) return false;
        staged_.clear();
        return true;
    };
    switch (placement_) {
        case ClipPlacement::NewName:
            if (name(path_)) {
                placed_ = path_;
                return true;
            }
            problem = errno == EEXIST ? "'" + path_ + "' appeared while recording; it is left alone"
                                      : "cannot name the clip '" + path_ + "': " + ErrnoText(errno);
            return false;
        case ClipPlacement::NextFreeName:
            for (int n = 1; n <= kMostNameForms; ++n) {
                const std::string to = n == 1 ? path_ : NthName(path_, n);
                if (name(to)) {
                    placed_ = to;
                    return true;
                }
                if (errno != EEXIST) {
                    problem = "cannot name the clip '" + to + "': " + ErrnoText(errno);
                    return false;
                }
            }
            problem = "no free name like '" + path_ + "'";
            return false;
        case ClipPlacement::Replace: {
            problem = NotReplaceable(path_);
            if (!problem.empty()) return false;
            std::string from = staged_;
            if (unnamed) {
                from = TempName(path_);
                if (!name(from) && !(errno == EEXIST && NotReplaceable(from).empty() &&
                                     ::unlink(from.c_str()) == 0 && name(from))) {
                    problem = "cannot name the clip '" + from + "': " + ErrnoText(errno);
                    return false;
                }
                staged_ = from;  // removed if the rename fails
            }
            if (::rename(from.c_str(), path_.c_str()) != 0) {
                problem = "cannot replace '" + path_ + "': " + ErrnoText(errno);
                return false;
            }
            staged_.clear();
            placed_ = path_;
            return true;
        }
    }
    return false;
}

bool ClipFile::PlaceSequence(int frames, std::string& problem) {
    const std::string staged = staged_ + "/" + NameOf(path_);
    // Every name is checked before any frame moves, so a refusal changes nothing.
    std::string pattern = path_;
    auto allFree = [&](const std::string& candidate) {
        for (int i = 1; i <= frames; ++i)
            if (!Absent(NumberedName(candidate, i))) return false;
        return true;
    };
    switch (placement_) {
        case ClipPlacement::NewName:
            if (!allFree(pattern)) {
                problem = "'" + pattern + "': a frame of that name appeared while recording";
                return false;
            }
            break;
        case ClipPlacement::NextFreeName: {
            int n = 1;
            while (n <= kMostNameForms && !allFree(n == 1 ? path_ : NthName(path_, n))) ++n;
            if (n > kMostNameForms) {
                problem = "no free name like '" + path_ + "'";
                return false;
            }
            pattern = n == 1 ? path_ : NthName(path_, n);
            break;
        }
        case ClipPlacement::Replace:
            for (int i = 1; i <= frames; ++i) {
                problem = NotReplaceable(NumberedName(pattern, i));
                if (!problem.empty()) return false;
            }
            break;
    }
    for (int i = 1; i <= frames; ++i) {
        const std::string from = NumberedName(staged, i);
        const std::string to = NumberedName(pattern, i);
        const bool moved = placement_ == ClipPlacement::Replace
                               ? ::rename(from.c_str(), to.c_str()) == 0
                               : MoveWithoutReplacing(from, to);
        if (!moved) {
            problem = "cannot name the frame '" + to + "': " + ErrnoText(errno);
            return false;
        }
    }
    placed_ = pattern;
    return true;
}
