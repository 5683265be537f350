// Opening an address: the desktop's opener gets it as one argument without waiting for it,
// its output kept off the program's terminal; without one the caller learns it; a test's own
// opener takes its place when set.
#include "platform/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

// Puts an "xdg-open" of the test's first on the search path for the life of the object.
class StandInOpener {
  public:
    explicit StandInOpener(const TempFolder& folder) : record_(folder.File("opened")) {
        const std::string script = folder.File("xdg-open");
        // What it was given, and where its output and complaints go.
        WriteWholeFile(
            script,
            "#!/bin/sh\nprintf '%s|%s|%s|%s' \"$#\" \"$1\" \"$(readlink /proc/$$/fd/1)\" "
            "\"$(readlink /proc/$$/fd/2)\" > \"" +
                record_ + ".part\"\nmv \"" + record_ + ".part\" \"" + record_ + "\"\n");
        chmod(script.c_str(), 0700);
        const char* path = std::getenv("PATH");
        old_ = path != nullptr ? path : "";
        setenv("PATH", (folder.Path() + ":" + old_).c_str(), 1);
    }
    ~StandInOpener() { setenv("PATH", old_.c_str(), 1); }
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;
    const std::string& Record() const { return record_; }

  private:
    std::string record_;
    std::string old_;
};

TEST(UrlOpener, TheDesktopOpenerGetsTheAddressAsOneArgument) {
    TempFolder folder;
    StandInOpener opener(folder);
    // Blanks and shell characters stay inside the one argument.
    const std::string address = "file:///tmp/a b/help;$(false)/index.html";
    OpenUrl(address);
    ASSERT_TRUE(WaitUntil([&] { return !ReadWholeFile(opener.Record()).empty(); }));
    // A desktop without a browser makes the opener complain; that stays off the terminal.
    EXPECT_EQ(ReadWholeFile(opener.Record()), "1|" + address + "|/dev/null|/dev/null");
}

TEST(UrlOpener, SaysWhenThereIsNoOpenerAtAll) {
    TempFolder folder;
    const char* path = std::getenv("PATH");
    const std::string old = path != nullptr ? path : "";
    setenv("PATH", folder.Path().c_str(), 1);
    const bool opened = OpenUrl("file:///help/index.html");
    setenv("PATH", old.c_str(), 1);
    EXPECT_FALSE(opened);
}

TEST(UrlOpener, ATestsOwnOpenerTakesItsPlace) {
    TempFolder folder;
    StandInOpener opener(folder);
    std::string seen;
    SetUrlOpener([&seen](const std::string& address) { seen = address; });
    OpenUrl("file:///help/index.html");
    SetUrlOpener({});
    EXPECT_EQ(seen, "file:///help/index.html");
    ProcessMessagesFor(100);
    EXPECT_TRUE(ReadWholeFile(opener.Record()).empty());
}

}  // namespace
