// INI files in plain C++: a tolerant line parser over one byte buffer, key updates merged in
// when the text is written, bounded careful reading, and atomic saving.
// Ours, not QSettings: the file keeps its bytes as written (order, case, comments, quotes and
// line ends) but for the values changed, which QSettings rewrites in its own form.
#include "system/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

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

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

LineSpan LineAt(std::string_view text, std::size_t start) {
    const char* bytes = text.data();
    std::size_t stop = start;
    while (stop < text.size() && !IsLineEnd(bytes[stop])) ++stop;
    std::size_t next = stop;
    if (next < text.size()) {
        next += bytes[next] == '\r' && next + 1 < text.size() && bytes[next + 1] == '\n' ? 2 : 1;
    }
    return {start, stop, next};
}

// The first `c` from `at` on, or the size. Near bytes are looked at one by one: in files of
// millions of tiny lines the next one is a few bytes away, closer than a call is worth.
std::size_t FindByte(std::string_view text, std::size_t at, char c) {
    const std::size_t near = std::min(text.size(), at + 16);
    for (; at < near; ++at) {
        if (text[at] == c) return at;
    }
    if (at == text.size()) return at;
    const void* hit = std::memchr(text.data() + at, c, text.size() - at);
    return hit == nullptr ? text.size()
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// Calls `visit` with every line from `at` (a line start) up to `end` that holds a "=", and the
// place of its first "=", until it returns false. One pass over the bytes, nothing per line
// beyond a few comparisons: hostile files are millions of tiny lines.
template <typename Visit>
void ForEachLineWithEquals(std::string_view text, std::size_t at, std::size_t end, Visit visit) {
    const char* bytes = text.data();
    while (at < end) {
        // Runs of empty lines eight bytes at a time.
        while (at + 8 <= end && (std::memcmp(bytes + at, "\n\n\n\n\n\n\n\n", 8) == 0 ||
                                 std::memcmp(bytes + at, "\r\n\r\n\r\n\r\n", 8) == 0)) {
            at += 8;
        }
        const std::size_t start = at;
        while (at < end && bytes[at] != '=' && !IsLineEnd(bytes[at])) ++at;
        if (at < end && bytes[at] == '=') {
            const std::size_t equals = at;
            while (at < end && !IsLineEnd(bytes[at])) ++at;
            LineSpan line{start, at, at};
            if (at < text.size()) {
                line.next +=
                    bytes[at] == '\r' && at + 1 < text.size() && bytes[at + 1] == '\n' ? 2 : 1;
            }
            if (!visit(line, equals)) return;
            at = line.next;
        } else if (at < end) {
            at += bytes[at] == '\r' && at + 1 < text.size() && bytes[at + 1] == '\n' ? 2 : 1;
        }
    }
}

// The key name of a line whose first "=" is at `equals`, as ParseLine finds it; empty when the
// line is no key line. Lines inside a section never start a section.
std::string_view KeyNameOf(std::string_view text, const LineSpan& line, std::size_t equals) {
    std::string_view name = Trim(text.substr(line.start, equals - line.start));
    if (!name.empty() && (name.front() == ';' || name.front() == '#' || name.front() == '[')) {
        return {};
    }
    return name;
}

// The name of the section whose line starts at `start`, a line of the index: blanks, "[", the
// name, "]".
std::string_view SectionNameAt(std::string_view text, std::size_t start) {
    std::size_t open = start;
    while (text[open] != '[') ++open;
    std::size_t close = open + 1;
    while (text[close] != ']') ++close;
    return Trim(text.substr(open + 1, close - open - 1));
}

// Where the line after the last non-blank line in [from, end) starts; `from` when all is blank.
std::size_t AfterLastNonBlankLine(std::string_view text, std::size_t from, std::size_t end) {
    while (end > from && (IsBlank(text[end - 1]) || IsLineEnd(text[end - 1]))) --end;
    return end == from ? from : LineAt(text, end).next;
}

// Names of these lengths are looked for (lengths past 63 always count): a line whose key has
// another length is passed without comparing names.
std::uint64_t LengthMask(std::size_t length) {
    return length < 64 ? std::uint64_t{1} << length : std::uint64_t{1} << 63;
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

// Gives the unnamed file the name; false where /proc is missing or the link fails.
bool LinkUnnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    // Left behind by an earlier run with the same process id.
    return errno == EEXIST && ::unlink(name.c_str()) == 0 &&
           ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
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
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    try {
        // Room for one byte more than the file holds shows a file that grew while being read;
        // it may grow up to the bound, and one byte past it shows it is too large.
        const std::size_t room = static_cast<std::size_t>(info.st_size) + 1;
        bytes_.resize(ok ? std::min(room, kMaxFileBytes + 1) : 0);
        std::size_t size = 0;
        while (ok) {
            if (size == bytes_.size()) {
                if (size > kMaxFileBytes) break;
                bytes_.resize(kMaxFileBytes + 1);
            }
            const ssize_t got = ::read(fd, bytes_.data() + size, bytes_.size() - size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            size += static_cast<std::size_t>(got);
        }
        ok = ok && size <= kMaxFileBytes;
        bytes_.resize(ok ? size : 0);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ::close(fd);
    if (!ok) {
        Parse({});
        return LoadResult::Unreadable;
    }
    Index();
    unreadable_ = false;
    return LoadResult::Read;
}

void ProfileDocument::Parse(std::string_view bytes) {
    // The index holds 32-bit positions; no settings text comes near that size.
    if (bytes.size() > UINT32_MAX) {
        Parse({});
        unreadable_ = true;
        return;
    }
    bytes_.assign(bytes);
    Index();
}

void ProfileDocument::Index() {
    sections_.clear();
    changes_.clear();
    newline_.assign(1, '\n');
    bodyStart_ = std::string_view(bytes_).substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    const std::string_view text = bytes_;
    const std::size_t firstEnd = text.find_first_of("\r\n", bodyStart_);
    if (firstEnd != std::string_view::npos) {
        // "\r\n", "\r" or "\n"; told apart by the first byte and the next.
        newline_ = text[firstEnd] == '\n'                                     ? "\n"
                   : firstEnd + 1 < text.size() && text[firstEnd + 1] == '\n' ? "\r\n"
                                                                              : "\r";
    }
    // Room for as many section lines as there can be: each needs a "[", and three bytes with
    // its "]" and line end (two for a last line).
    const auto count = [&text](char c) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
    };
    sections_.reserve(std::min(count('['), text.size() / 3 + 1));
    // A section line starts with "[" after blanks and holds a "]": found through the "["s.
    const char* bytes = text.data();
    const std::size_t size = text.size();
    for (std::size_t at = bodyStart_; at < size;) {
        const std::size_t bracket = FindByte(text, at, '[');
        if (bracket == size) break;
        std::size_t start = bracket;
        while (start > at && IsBlank(bytes[start - 1])) --start;
        const bool first = start == at || IsLineEnd(bytes[start - 1]);
        std::size_t stop = bracket + 1;
        while (stop < size && !IsLineEnd(bytes[stop]) && bytes[stop] != ']') ++stop;
        if (first && stop < size && bytes[stop] == ']') {
            sections_.push_back(static_cast<std::uint32_t>(start));
        }
        // Only a line's first "[" can open a section: on from the line's end.
        while (stop < size && !IsLineEnd(bytes[stop])) ++stop;
        at = stop;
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
    std::uint64_t lengths = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        wanted[i] = Trim(keys[i]);
        lengths |= LengthMask(wanted[i].size());
        if (const Change* change = FindChange(section, wanted[i])) {
            values[i] = std::string(ParseLine(change->line).value);
        } else {
            ++open;
        }
    }
    for (std::size_t s = 0; s < sections_.size() && open > 0; ++s) {
        if (!SameName(SectionNameAt(bytes_, sections_[s]), section)) continue;
        const LineSpan header = LineAt(bytes_, sections_[s]);
        const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1] : bytes_.size();
        ForEachLineWithEquals(bytes_, header.next, end, [&](const LineSpan& line, std::size_t eq) {
            const std::string_view name = KeyNameOf(bytes_, line, eq);
            if (name.empty() || !(lengths & LengthMask(name.size()))) return true;
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                if (!values[i] && SameName(name, wanted[i])) {
                    values[i] = std::string(ParseLine(LineText(bytes_, line)).value);
                    --open;
                }
            }
            return open > 0;
        });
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

std::vector<ProfileDocument::Edit> ProfileDocument::Edits() const {
    // Every change becomes an edit of the text: its key's first line replaced, or new lines
    // after the last non-blank line of the key's first section, or a new section at the end.
    std::vector<Edit> edits;
    std::vector<bool> placed(changes_.size(), false);
    std::vector<bool> grouped(changes_.size(), false);
    for (std::size_t first = 0; first < changes_.size(); ++first) {
        if (grouped[first]) continue;
        const std::string& section = changes_[first].section;
        std::vector<std::size_t> group;
        std::uint64_t lengths = 0;
        for (std::size_t i = first; i < changes_.size(); ++i) {
            if (!grouped[i] && SameName(changes_[i].section, section)) {
                grouped[i] = true;
                group.push_back(i);
                lengths |= LengthMask(changes_[i].key.size());
            }
        }
        std::optional<std::size_t> sectionEnd;
        std::size_t firstSection = std::string::npos;
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            const bool isFirst = !sectionEnd;
            if (!SameName(SectionNameAt(bytes_, sections_[s]), section)) continue;
            const LineSpan header = LineAt(bytes_, sections_[s]);
            const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1] : bytes_.size();
            if (isFirst) {
                sectionEnd = AfterLastNonBlankLine(bytes_, header.next, end);
                firstSection = sections_[s];
            }
            ForEachLineWithEquals(
                bytes_, header.next, end, [&](const LineSpan& line, std::size_t eq) {
                    const std::string_view name = KeyNameOf(bytes_, line, eq);
                    if (name.empty() || !(lengths & LengthMask(name.size()))) return true;
                    for (std::size_t i : group) {
                        if (!placed[i] && SameName(name, changes_[i].key)) {
                            placed[i] = true;
                            edits.push_back({line.start, line.stop - line.start, i,
                                             changes_[i].line, false, sections_[s]});
                        }
                    }
                    return true;
                });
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
            edits.push_back({sectionEnd.value_or(bytes_.size()), 0, order, std::move(added), true,
                             firstSection});
        }
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    return edits;
}

bool ProfileDocument::Write(const std::function<bool(std::string_view)>& sink) const {
    const std::vector<Edit> edits = Edits();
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

std::size_t ProfileDocument::TextSize() const {
    std::size_t size = 0;
    Write([&size](std::string_view piece) {
        size += piece.size();
        return true;
    });
    return size;
}

std::optional<ProfileDocument> ProfileDocument::Fitted(std::size_t bound, Dropped& dropped) const {
    std::size_t size = TextSize();
    if (size <= bound) return *this;
    // Lines that stay whatever it takes: the changed keys' lines and their section lines.
    std::vector<std::size_t> kept;
    for (const Edit& edit : Edits()) {
        if (edit.skip > 0) kept.push_back(edit.at);
        if (edit.section != std::string::npos) kept.push_back(edit.section);
    }
    std::sort(kept.begin(), kept.end());
    const std::string_view text = bytes_;
    std::size_t need = size - bound;
    for (;;) {
        // Lines go from the end back until enough bytes have gone; `cut` holds the ranges
        // [start, next) that go, last first.
        std::vector<std::pair<std::size_t, std::size_t>> cut;
        std::size_t gone = 0;
        std::size_t next = text.size();
        while (next > bodyStart_ && gone < need) {
            std::size_t stop = next;
            if (stop > bodyStart_ && text[stop - 1] == '\n') --stop;
            if (stop > bodyStart_ && text[stop - 1] == '\r') --stop;  // "\r\n", or "\r" alone
            std::size_t start = stop;
            while (start > bodyStart_ && !IsLineEnd(text[start - 1])) --start;
            if (!std::binary_search(kept.begin(), kept.end(), start)) {
                if (!cut.empty() && cut.back().first == next) {
                    cut.back().first = start;
                } else {
                    cut.emplace_back(start, next);
                }
                gone += next - start;
                ++dropped.lines;
            }
            next = start;
        }
        if (gone < need) return std::nullopt;  // the changes alone are too large
        std::string bytes(text.substr(0, bodyStart_));
        bytes.reserve(text.size() - gone);
        std::size_t done = bodyStart_;
        for (auto range = cut.rbegin(); range != cut.rend(); ++range) {
            bytes.append(text.substr(done, range->first - done));
            done = range->second;
        }
        bytes.append(text.substr(done));
        ProfileDocument fitted;
        fitted.Parse(bytes);
        fitted.newline_ = newline_;
        fitted.changes_ = changes_;
        size = fitted.TextSize();
        if (size <= bound) {
            dropped.bytes = gone;
            dropped.firstLine = 1;
            for (std::size_t at = bodyStart_; at < cut.back().first; at = LineAt(text, at).next) {
                ++dropped.firstLine;
            }
            return fitted;
        }
        // A line end the text needs before new lines where the kept text now ends: a little more.
        need += size - bound;
        dropped = {};
    }
}

bool ProfileDocument::Save(const std::string& path, Dropped* dropped) const {
    if (dropped != nullptr) *dropped = {};
    if (unreadable_ || path.empty()) return false;
    // A file past the read bound would be ignored at the next start and then never saved
    // again: what does not fit goes, the program's own keys last.
    if (TextSize() <= kMaxFileBytes) return WriteFile(path);
    Dropped cut;
    const std::optional<ProfileDocument> fitted = Fitted(kMaxFileBytes, cut);
    if (!fitted || !fitted->WriteFile(path)) return false;
    if (dropped != nullptr) *dropped = cut;
    return true;
}

bool ProfileDocument::WriteFile(const std::string& path) const {
    const std::string target = SaveTarget(path);
    const std::string folder = FolderOf(target);
    const std::string temp = target + "." + std::to_string(::getpid()) + ".tmp";
    RemoveStaleTemporaries(target);

    mode_t mode = 0666;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;

    const auto writeTo = [this](int fd) {
        return Write([fd](std::string_view piece) { return WriteAll(fd, piece); }) &&
               ::fsync(fd) == 0;
    };
    // Ours, not QSaveFile: system/ has no Qt, and these steps (O_TMPFILE, linkat, rename, the
    // folder synced, stale temporaries removed) are what the tests of a killed save fix.
    // The unnamed file gets its temporary name only once it is complete, just before the rename,
    // so a save killed while writing leaves nothing behind.
    bool named = false;
    int fd = OpenUnnamed(folder, mode);
    if (fd >= 0) {
        if (!writeTo(fd)) {
            ::close(fd);
            return false;
        }
        named = LinkUnnamed(fd, temp);
        if (::close(fd) != 0) {
            if (named) ::unlink(temp.c_str());
            return false;
        }
    }
    // Without unnamed files, or without /proc to name one, the temporary is written by its name;
    // a later save removes it if this one is killed.
    if (!named) {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) {
            // Left behind by an earlier run with the same process id.
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        }
        if (fd < 0) return false;
        bool ok = writeTo(fd);
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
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
