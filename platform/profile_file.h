// INI ("profile") files: keys in sections, read and written the way the desktop's profile
// functions do, with every line the program does not touch kept as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One INI file held in memory: read once, changed key by key, written back once.
// Section and key names match without regard to ASCII case; blanks around names and values
// are not part of them. The first of duplicate sections or keys is the one that counts.
class ProfileDocument {
  public:
    enum class LoadResult { Read, Missing, Unreadable };

    // Reads the file; a missing file gives an empty document. An existing file that cannot
    // be read makes Save refuse, so that its contents are never replaced blindly.
    LoadResult Load(const std::string& path);
    // Takes the bytes as the file's contents.
    void Parse(std::string_view bytes);
    // The bytes the file would hold.
    std::string Text() const;

    // The value of the key, or nothing when the section or the key is absent.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::string Get(std::string_view section, std::string_view key,
                    std::string_view defaultValue) const;
    // Writes the value as it is (see QuoteIfNeeded). Replaces the key's line in place, or adds the
    // key at the end of its section (and the section at the end of the file). False, and nothing
    // changed, for a name that cannot be written as one (empty, "=" in a key, "]" in a section) or
    // a line break in any text.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Writes the whole document over the file atomically: a new file beside the old one,
    // flushed to disk, then renamed over it. On any failure the old file stays as it was.
    bool Save(const std::string& path) const;

  private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\n", "\r\n", "\r" or empty for a last line without one
    };
    struct KeyLine {
        std::size_t line;
        std::string_view value;
    };

    std::optional<KeyLine> FindKey(std::string_view section, std::string_view key) const;
    // Index after the last non-blank line of the first section of that name, if any.
    std::optional<std::size_t> SectionEnd(std::string_view section) const;
    void Insert(std::size_t at, std::string text);

    std::string bom_;
    std::vector<Line> lines_;
    std::string newline_ = "\n";
    bool unreadable_ = false;
};

// The value text that reads back as exactly this value: in quotes when it has blanks at either
// end or stands in matching quotes itself, as it is otherwise.
std::string QuoteIfNeeded(std::string_view value);

// One key at a time, each call reading (and writing) the whole file.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path);
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);
