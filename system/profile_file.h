// INI ("profile") files: keys in sections, read and written the way the desktop's profile
// functions do, with every line the program does not touch kept as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One INI file held in memory: read once, changed key by key, written back once.
// Section and key names match without regard to ASCII case; blanks around names and values
// are not part of them. The first of duplicate sections or keys is the one that counts.
// The file's bytes are kept as they were read, in one buffer with an index of its section
// lines; changes wait beside it and are merged in when the text is written. Memory stays
// within about twice the file, whatever the shape of its lines.
class ProfileDocument {
  public:
    enum class LoadResult { Read, Missing, Unreadable };

    // Files larger than this are no settings files; they count as unreadable.
    static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

    // Reads the file; a missing file gives an empty document. Anything but a regular file (a
    // symbolic link to one is fine), and a file larger than kMaxFileBytes, counts as one that
    // cannot be read; opening never waits on a pipe or a device. An existing file that cannot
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
    // The values of many keys of one section, in the order of the keys, found in one pass.
    std::vector<std::optional<std::string>> GetAll(std::string_view section,
                                                   const std::vector<std::string_view>& keys) const;
    // Writes the value as it is (see QuoteIfNeeded). Replaces the key's line in place, or adds the
    // key at the end of its section (and the section at the end of the file). False, and nothing
    // changed, for a name that cannot be written as one (empty, "=" in a key, "]" in a section) or
    // a line break in any text.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Writes the whole document over the file atomically: the new contents are written to a
    // temporary "<file>.<pid>.tmp", flushed to disk, then renamed over the old one, so a save
    // killed at any moment leaves the old file or the new one. Where the file system makes files
    // without names and /proc can name them, the temporary is written without a name and gets
    // it only just before the rename, so a killed save hardly ever leaves it behind; temporaries
    // that saves of ended processes left beside the file are removed at the next save. A
    // symbolic link stays, and its target is written, also when it does not exist yet. On any
    // failure the old file stays as it was. Every file a save writes is read back by Load: a
    // text that would be larger than kMaxFileBytes is written without as many of the file's
    // other lines as it takes, from its end back, so that the changed keys are kept and the rest
    // keeps its order; `dropped` (when given) says which lines went. Only when the changes alone
    // would not fit is nothing written.
    struct Dropped {
        std::size_t lines = 0;      // lines of the file left out; 0 when the text fitted
        std::size_t bytes = 0;      // their bytes, line ends included
        std::size_t firstLine = 0;  // the first one's number, counted from 1
    };
    bool Save(const std::string& path, Dropped* dropped = nullptr) const;

  private:
    struct Change {
        std::string section;  // trimmed, as first given
        std::string key;      // trimmed
        std::string line;     // "key=value"
    };
    // A change as an edit of bytes_: a key's line replaced, or new lines put in.
    struct Edit {
        std::size_t at;       // where the edit starts in bytes_
        std::size_t skip;     // bytes of bytes_ it replaces
        std::size_t order;    // among edits at the same place
        std::string text;     // what it puts there
        bool newLines;        // lines that need a line end before them
        std::size_t section;  // the start of the section line it belongs to; npos for none
    };

    // Finds the byte order mark, the line end style and the section lines of bytes_.
    void Index();
    // The edits the changes make, in the order of the text.
    std::vector<Edit> Edits() const;
    // Calls `sink` with the pieces of the text in order; stops at the first false.
    bool Write(const std::function<bool(std::string_view)>& sink) const;
    std::size_t TextSize() const;
    // The document without as many lines from the end back as it takes for its text to fit in
    // `bound`, keeping the lines the changes replace and the section lines they stand under;
    // nothing when even that does not fit.
    std::optional<ProfileDocument> Fitted(std::size_t bound, Dropped& dropped) const;
    // Writes the text over the file, atomically.
    bool WriteFile(const std::string& path) const;
    const Change* FindChange(std::string_view section, std::string_view key) const;

    std::string bytes_;                    // the file as read, byte order mark included
    std::size_t bodyStart_ = 0;            // after the byte order mark
    std::vector<std::uint32_t> sections_;  // start of every section line, in order
    std::string newline_ = "\n";           // the file's first line end, used for new lines
    std::vector<Change> changes_;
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
