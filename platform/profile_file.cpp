// INI files in plain C++: a tolerant line parser, in-place key updates, and atomic saving
// (new file beside the old one, synced, renamed over it).
#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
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

bool WriteAll(int fd, const std::string& bytes) {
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

// The file a save replaces: through a symbolic link to the file it names, so the link stays.
std::string SaveTarget(const std::string& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    fs::path target = fs::weakly_canonical(path, error);
    return error ? path : target.string();
}

}  // namespace

ProfileDocument::LoadResult ProfileDocument::Load(const std::string& path) {
    Parse({});
    unreadable_ = false;
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return LoadResult::Missing;
    if (error || fs::is_directory(status)) {
        unreadable_ = true;
        return LoadResult::Unreadable;
    }
    try {
        std::ifstream in(path, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            unreadable_ = true;
            return LoadResult::Unreadable;
        }
        Parse(bytes);
    } catch (const std::bad_alloc&) {
        Parse({});
        unreadable_ = true;
        return LoadResult::Unreadable;
    }
    return LoadResult::Read;
}

void ProfileDocument::Parse(std::string_view bytes) {
    lines_.clear();
    bom_.clear();
    newline_.assign(1, '\n');
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bom_.assign(bytes.data(), 3);
        bytes.remove_prefix(3);
    }
    bool styleKnown = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t stop = bytes.find_first_of("\r\n", start);
        if (stop == std::string_view::npos) {
            lines_.push_back({std::string(bytes.substr(start)), ""});
            break;
        }
        std::size_t endLength =
            bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n' ? 2 : 1;
        std::string end(bytes.substr(stop, endLength));
        if (!styleKnown) {
            newline_ = end;
            styleKnown = true;
        }
        lines_.push_back({std::string(bytes.substr(start, stop - start)), std::move(end)});
        start = stop + endLength;
    }
}

std::string ProfileDocument::Text() const {
    std::size_t size = bom_.size();
    for (const Line& line : lines_) size += line.text.size() + line.end.size();
    std::string text;
    text.reserve(size);
    text += bom_;
    for (const Line& line : lines_) {
        text += line.text;
        text += line.end;
    }
    return text;
}

std::optional<ProfileDocument::KeyLine> ProfileDocument::FindKey(std::string_view section,
                                                                 std::string_view key) const {
    section = Trim(section);
    key = Trim(key);
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        ParsedLine parsed = ParseLine(lines_[i].text);
        if (parsed.kind == LineKind::Section) {
            inSection = SameName(parsed.name, section);
        } else if (inSection && parsed.kind == LineKind::Key && SameName(parsed.name, key)) {
            return KeyLine{i, parsed.value};
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> ProfileDocument::SectionEnd(std::string_view section) const {
    section = Trim(section);
    std::optional<std::size_t> end;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        ParsedLine parsed = ParseLine(lines_[i].text);
        if (parsed.kind == LineKind::Section) {
            if (end) return end;
            if (SameName(parsed.name, section)) end = i + 1;
        } else if (end && !Trim(lines_[i].text).empty()) {
            end = i + 1;
        }
    }
    return end;
}

std::optional<std::string> ProfileDocument::Get(std::string_view section,
                                                std::string_view key) const {
    std::optional<KeyLine> found = FindKey(section, key);
    if (!found) return std::nullopt;
    return std::string(found->value);
}

std::string ProfileDocument::Get(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    std::optional<std::string> value = Get(section, key);
    return value ? *value : std::string(defaultValue);
}

void ProfileDocument::Insert(std::size_t at, std::string text) {
    // The line before gets an end of its own, or the new line would run on from it.
    if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = newline_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  Line{std::move(text), newline_});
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
    if (std::optional<KeyLine> found = FindKey(section, key)) {
        lines_[found->line].text = std::move(line);
        return true;
    }
    if (std::optional<std::size_t> end = SectionEnd(section)) {
        Insert(*end, std::move(line));
        return true;
    }
    Insert(lines_.size(), Enclose('[', section, ']'));
    Insert(lines_.size(), std::move(line));
    return true;
}

bool ProfileDocument::Save(const std::string& path) const {
    if (unreadable_ || path.empty()) return false;
    std::string target = SaveTarget(path);
    std::string temp = target + "." + std::to_string(::getpid()) + ".tmp";

    mode_t mode = 0666;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) {
        // Left behind by an earlier run with the same process id.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    }
    if (fd < 0) return false;

    bool ok = WriteAll(fd, Text()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    std::string folder = fs::path(target).parent_path().string();
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
