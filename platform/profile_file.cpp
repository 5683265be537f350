// INI files in plain C++: a tolerant line parser over one byte buffer, key updates merged in
// when the text is written, bounded careful reading, and atomic saving.
#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// A value in matching quotes stands for the text inside them, as the profile functions read it.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Built by appending: GCC 12 warns falsely about operator+ on short literals.
std::string Enclose(char open, std::string_view text, char close) {
    std::string result;
    result.reserve(text.size() + 2);
    result.push_back(open);
    result.append(text);
    result.push_back(close);
    return result;
}

}  // namespace

std::string QuoteIfNeeded(std::string_view value) {
    bool needsQuotes = Trim(value).size() != value.size() || Unquote(value).size() != value.size();
    if (!needsQuotes) return std::string(value);
    return Enclose('"', value, '"');
}

namespace {

bool HasLineBreak(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed and unquoted
};

ParsedLine ParseLine(std::string_view text) {
    ParsedLine parsed;
    std::string_view body = Trim(text);
    if (body.empty() || body.front() == ';' || body.front() == '#') return parsed;
    if (body.front() == '[') {
        std::size_t close = body.find(']');
        if (close == std::string_view::npos) return parsed;
        parsed.kind = LineKind::Section;
        parsed.name = Trim(body.substr(1, close - 1));
        return parsed;
    }
    std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) return parsed;
    parsed.name = Trim(body.substr(0, equals));
    if (parsed.name.empty()) return parsed;
    parsed.kind = LineKind::Key;
    parsed.value = Unquote(Trim(body.substr(equals + 1)));
    return parsed;
}

// One line of the text: [start, stop) without its line end; the next line starts at `next`.
struct LineSpan {
    std::size_t start;
    std::size_t stop;
    std::size_t next;
};

LineSpan LineAt(std::string_view text, std::size_t start) {
    std::size_t stop = start;
    while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r') ++stop;
    std::size_t next = stop;
    if (next < text.size()) {
        next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    }
    return {start, stop, next};
}

std::string_view LineText(std::string_view text, const LineSpan& line) {
    return text.substr(line.start, line.stop - line.start);
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The file a save writes: through symbolic links to the file they name, so the links stay.
// A link whose target is missing names the file the save creates.
std::string SaveTarget(const std::string& path) {
    fs::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) return current.string();
        fs::path target = fs::read_symlink(current, error);
        if (error) return current.string();
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

std::string FolderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// "<name>.<pid>.tmp" files beside the target that a save of a process now gone left behind.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string prefix = fs::path(target).filename().string() + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() + 4 || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - 4) != ".tmp") {
            continue;
        }
        std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(),
                                              [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const long pid = std::strtol(std::string(digits).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// A new file in the folder that has no name until it is linked; -1 where the file system
// cannot make one.
int OpenUnnamed(const std::string& folder, mode_t mode) {
#ifdef O_TMPFILE
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)folder;
    (void)mode;
    return -1;
#endif
}

bool LinkUnnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    // Left behind by an earlier run with the same process id.
    return errno == EEXIST && ::unlink(name.c_str()) == 0 &&
           ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool IsSectionLine(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at < text.size() && text[at] == '[' && text.find(']', at) != std::string_view::npos;
}

}  // namespace

ProfileDocument::LoadResult ProfileDocument::Load(const std::string& path) {
    Parse({});
    unreadable_ = true;
    // Only a regular file is opened at all; opening without waiting keeps a pipe that took
    // its place meanwhile from holding the program.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return LoadResult::Unreadable;
        unreadable_ = false;
        return LoadResult::Missing;
    }
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
        return LoadResult::Unreadable;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return LoadResult::Unreadable;
    std::string bytes;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    try {
        // One byte more than the bound shows a file that grew past it while being read.
        bytes.resize(ok ? kMaxFileBytes + 1 : 0);
        std::size_t size = 0;
        while (ok && size < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            size += static_cast<std::size_t>(got);
        }
        ok = ok && size <= kMaxFileBytes;
        bytes.resize(ok ? size : 0);
        bytes.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ::close(fd);
    if (!ok) return LoadResult::Unreadable;
    Parse(bytes);
    unreadable_ = false;
    return LoadResult::Read;
}

void ProfileDocument::Parse(std::string_view bytes) {
    bytes_.clear();
    sections_.clear();
    changes_.clear();
    newline_.assign(1, '\n');
    bodyStart_ = 0;
    // The index holds 32-bit positions; no settings text comes near that size.
    if (bytes.size() > UINT32_MAX) {
        unreadable_ = true;
        return;
    }
    bytes_.assign(bytes);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bodyStart_ = 3;
    bool styleKnown = false;
    for (std::size_t at = bodyStart_; at < bytes_.size();) {
        const LineSpan line = LineAt(bytes_, at);
        if (!styleKnown && line.next > line.stop) {
            // "\r\n", "\r" or "\n"; told apart by the first byte and the length.
            newline_ = line.next - line.stop == 2  ? "\r\n"
                       : bytes_[line.stop] == '\r' ? "\r"
                                                   : "\n";
            styleKnown = true;
        }
        if (IsSectionLine(LineText(bytes_, line))) {
            sections_.push_back(static_cast<std::uint32_t>(line.start));
        }
        at = line.next;
    }
}

std::string ProfileDocument::Text() const {
    std::string text;
    text.reserve(bytes_.size());
    Write([&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

const ProfileDocument::Change* ProfileDocument::FindChange(std::string_view section,
                                                           std::string_view key) const {
    for (const Change& change : changes_) {
        if (SameName(change.section, section) && SameName(change.key, key)) return &change;
    }
    return nullptr;
}

std::vector<std::optional<std::string>> ProfileDocument::GetAll(
    std::string_view section, const std::vector<std::string_view>& keys) const {
    section = Trim(section);
    std::vector<std::optional<std::string>> values(keys.size());
    std::vector<std::string_view> wanted(keys.size());
    std::size_t open = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        wanted[i] = Trim(keys[i]);
        if (const Change* change = FindChange(section, wanted[i])) {
            values[i] = std::string(ParseLine(change->line).value);
        } else {
            ++open;
        }
    }
    for (std::size_t s = 0; s < sections_.size() && open > 0; ++s) {
        const LineSpan header = LineAt(bytes_, sections_[s]);
        if (!SameName(ParseLine(LineText(bytes_, header)).name, section)) continue;
        const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1] : bytes_.size();
        for (std::size_t at = header.next; at < end && open > 0;) {
            const LineSpan line = LineAt(bytes_, at);
            at = line.next;
            const ParsedLine parsed = ParseLine(LineText(bytes_, line));
            if (parsed.kind != LineKind::Key) continue;
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                if (!values[i] && SameName(parsed.name, wanted[i])) {
                    values[i] = std::string(parsed.value);
                    --open;
                }
            }
        }
    }
    return values;
}

std::optional<std::string> ProfileDocument::Get(std::string_view section,
                                                std::string_view key) const {
    return GetAll(section, {key}).front();
}

std::string ProfileDocument::Get(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    std::optional<std::string> value = Get(section, key);
    return value ? *value : std::string(defaultValue);
}

bool ProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';' ||
        key.front() == '#') {
        return false;
    }
    std::string line(key);
    line.push_back('=');
    line.append(value);
    for (Change& change : changes_) {
        if (SameName(change.section, section) && SameName(change.key, key)) {
            change.line = std::move(line);
            return true;
        }
    }
    changes_.push_back({std::string(section), std::string(key), std::move(line)});
    return true;
}

bool ProfileDocument::Write(const std::function<bool(std::string_view)>& sink) const {
    // Every change becomes an edit of the text: its key's first line replaced, or new lines
    // after the last non-blank line of the key's first section, or a new section at the end.
    struct Edit {
        std::size_t at;    // where the edit starts in bytes_
        std::size_t skip;  // bytes of bytes_ it replaces
        std::size_t order;
        std::string text;
        bool newLines;  // lines that need a line end before them
    };
    std::vector<Edit> edits;
    std::vector<bool> placed(changes_.size(), false);
    std::vector<bool> grouped(changes_.size(), false);
    for (std::size_t first = 0; first < changes_.size(); ++first) {
        if (grouped[first]) continue;
        const std::string& section = changes_[first].section;
        std::vector<std::size_t> group;
        for (std::size_t i = first; i < changes_.size(); ++i) {
            if (!grouped[i] && SameName(changes_[i].section, section)) {
                grouped[i] = true;
                group.push_back(i);
            }
        }
        std::optional<std::size_t> sectionEnd;
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            const LineSpan header = LineAt(bytes_, sections_[s]);
            const bool isFirst = !sectionEnd;
            if (!SameName(ParseLine(LineText(bytes_, header)).name, section)) continue;
            if (isFirst) sectionEnd = header.next;
            const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1] : bytes_.size();
            for (std::size_t at = header.next; at < end;) {
                const LineSpan line = LineAt(bytes_, at);
                at = line.next;
                const std::string_view text = LineText(bytes_, line);
                if (isFirst && !Trim(text).empty()) sectionEnd = line.next;
                const ParsedLine parsed = ParseLine(text);
                if (parsed.kind != LineKind::Key) continue;
                for (std::size_t i : group) {
                    if (!placed[i] && SameName(parsed.name, changes_[i].key)) {
                        placed[i] = true;
                        edits.push_back(
                            {line.start, line.stop - line.start, i, changes_[i].line, false});
                    }
                }
            }
        }
        std::string added;
        if (!sectionEnd) {
            added.append(Enclose('[', section, ']')).append(newline_);
        }
        for (std::size_t i : group) {
            if (!placed[i]) added.append(changes_[i].line).append(newline_);
        }
        if (!added.empty()) {
            // New sections go after the keys added to sections that end the file.
            const std::size_t order = sectionEnd ? first : changes_.size() + first;
            edits.push_back({sectionEnd.value_or(bytes_.size()), 0, order, std::move(added), true});
        }
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });

    const std::string_view all = bytes_;
    std::size_t done = 0;
    char last = '\n';  // the body's last byte written so far; none counts as a line end
    const auto emit = [&](std::string_view piece) {
        if (piece.empty()) return true;
        last = piece.back();
        return sink(piece);
    };
    if (!emit(all.substr(0, bodyStart_))) return false;
    last = '\n';
    done = bodyStart_;
    for (const Edit& edit : edits) {
        if (!emit(all.substr(done, edit.at - done))) return false;
        // The line before gets an end of its own, or the new lines would run on from it.
        if (edit.newLines && last != '\n' && last != '\r' && !emit(newline_)) return false;
        if (!emit(edit.text)) return false;
        done = edit.at + edit.skip;
    }
    return emit(all.substr(done));
}

bool ProfileDocument::Save(const std::string& path) const {
    if (unreadable_ || path.empty()) return false;
    const std::string target = SaveTarget(path);
    const std::string folder = FolderOf(target);
    const std::string temp = target + "." + std::to_string(::getpid()) + ".tmp";
    RemoveStaleTemporaries(target);

    mode_t mode = 0666;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;

    int fd = OpenUnnamed(folder, mode);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) {
            // Left behind by an earlier run with the same process id.
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        }
    }
    if (fd < 0) return false;

    bool ok =
        Write([fd](std::string_view piece) { return WriteAll(fd, piece); }) && ::fsync(fd) == 0;
    // The unnamed file gets its temporary name only now, complete: the rename follows at once.
    bool named = !unnamed;
    if (ok && unnamed) named = ok = LinkUnnamed(fd, temp);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        if (named) ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path) {
    ProfileDocument document;
    document.Load(path);
    return document.Get(section, key, defaultValue);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
    ProfileDocument document;
    if (document.Load(path) == ProfileDocument::LoadResult::Unreadable) return false;
    return document.Set(section, key, value) && document.Save(path);
}
