// Where a clip is written until it is whole: a file with no name in the clip's folder (a
// numbered sequence: a hidden folder beside it), named only once the clip is complete. A clip
// that fails or is cut short never carries the final name and never takes the place of what
// was there; only a regular file is ever replaced.
#pragma once

#include <memory>
#include <string>

enum class ClipPlacement {
    NewName,       // the name must be free when the clip is done
    Replace,       // a regular file of that name is replaced; anything else is left alone
    NextFreeName,  // the name, else its first free form "-2", "-3", ...
};

class ClipFile {
  public:
    // Readies the place for path (a numbered sequence's: its %d pattern); nullptr and a
    // one-line problem when it cannot.
    static std::unique_ptr<ClipFile> Make(const std::string& path, bool numbered,
                                          ClipPlacement placement, std::string& problem);
    // Removes what was written unless Place succeeded.
    ~ClipFile();
    ClipFile(const ClipFile&) = delete;
    ClipFile& operator=(const ClipFile&) = delete;

    // The name FFmpeg writes to (a sequence's pattern), with its protocol.
    const std::string& WriteName() const { return writeName_; }
    // Where a sequence's frame number (from 1) is written.
    std::string FramePath(int number) const;
    // Gives the finished clip (frames files of a sequence) its name; false with the problem.
    bool Place(int frames, std::string& problem);
    // The name the clip was given.
    const std::string& PlacedPath() const { return placed_; }

  private:
    ClipFile() = default;
    bool PlaceFile(std::string& problem);
    bool PlaceSequence(int frames, std::string& problem);
    void RemoveStaged();

    std::string path_;
    bool numbered_ = false;
    ClipPlacement placement_ = ClipPlacement::NewName;
    int fd_ = -1;         // the unnamed file, while it has no name
    std::string staged_;  // the temporary name, or the hidden folder of a sequence
    std::string writeName_;
    std::string placed_;
    bool done_ = false;
};

// What keeps the clip from replacing what is at path: nothing when it is a regular file or
// absent, else "'x.mp4' is a character device, not a regular file; it is left alone".
std::string NotReplaceable(const std::string& path);
