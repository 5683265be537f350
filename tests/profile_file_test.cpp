// The INI reader and writer: lookups, in-place updates, bad input, and saves that fail safely.
#include "system/profile_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// One row: the text to parse, the name pair to look up, and the answer. An expected value of
// nullopt means the key is not found, which differs from a key that is found with nothing after
// its equals sign.
struct ReadCase {
    const char* name;
    // A std::string, since one row holds zero bytes that a plain C string would be cut at.
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

class ProfileReadTest : public ::testing::TestWithParam<ReadCase> {};

// Both forms of Get are checked against the same expectation. The default stands in just for a
// missing key: the EmptyValue row expects "" from both calls, not "dflt", because value_or leaves
// an engaged but empty string alone.
TEST_P(ProfileReadTest, FindsTheValueTheProfileFunctionsWould) {
    const ReadCase& c = GetParam();
    ProfileDocument document;
    document.Parse(c.text);
    EXPECT_EQ(document.Get(c.section, c.key), c.expected);
    EXPECT_EQ(document.Get(c.section, c.key, "dflt"), c.expected.value_or("dflt"));
    // Parsing alone never changes a byte.
    EXPECT_EQ(document.Text(), c.text);
}

const std::string kMegabyte(1 << 20, 'x');

// Several rows pin down choices a new parser could easily make otherwise. "[Broken" has no closing
// bracket, so it does not end [All] and Decay=5 still belongs there. When the first [All] lacks
// the key, the search goes on to a later [all]. A lone carriage return ends a line. One matching
// pair of quotes is taken off a value and the blanks inside are kept, while "a' does not match and
// stays whole. The lambda turns each row's name into the test's name, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadTest,
    ::testing::Values(
        ReadCase{"Plain", "[All]\nDecay= 90\n", "All", "Decay", "90"},
        ReadCase{"NamesIgnoreCase", "[aLL]\nDECAY=7\n", "All", "decay", "7"},
        ReadCase{"BlanksAroundNames", "  [ All ]  \n\t Decay \t=\t 12 \t\n", "All", "Decay", "12"},
        ReadCase{"EmptyValue", "[All]\nDecay=\n", "All", "Decay", ""},
        ReadCase{"MissingKey", "[All]\nDecay=1\n", "All", "RipRad", std::nullopt},
        ReadCase{"MissingSection", "[Other]\nDecay=1\n", "All", "Decay", std::nullopt},
        ReadCase{"EmptyFile", "", "All", "Decay", std::nullopt},
        ReadCase{"KeyOfAnotherSection", "[All]\nA=1\n[Other]\nDecay=1\n", "All", "Decay",
                 std::nullopt},
        ReadCase{"KeyBeforeAnySection", "Decay=1\n[All]\n", "All", "Decay", std::nullopt},
        ReadCase{"FirstDuplicateKeyWins", "[All]\nDecay=1\ndecay=2\n", "All", "Decay", "1"},
        ReadCase{"FirstDuplicateSectionWins", "[All]\nDecay=1\n[ALL]\nDecay=2\n", "All", "Decay",
                 "1"},
        ReadCase{"LaterDuplicateSectionStillCounts", "[All]\nA=1\n[Other]\n[all]\nDecay=3\n", "All",
                 "Decay", "3"},
        ReadCase{"LineWithoutEquals", "[All]\nnonsense\nDecay=4\n", "All", "Decay", "4"},
        ReadCase{"KeyWithoutEqualsIsNoKey", "[All]\nDecay\n", "All", "Decay", std::nullopt},
        ReadCase{"ValueWithEquals", "[All]\nFileName=a=b.jpg\n", "All", "FileName", "a=b.jpg"},
        ReadCase{"CommentedOut", "[All]\n;Decay=1\n#Decay=2\nDecay=3\n", "All", "Decay", "3"},
        ReadCase{"UnclosedHeaderIsNoSection", "[All]\n[Broken\nDecay=5\n", "All", "Decay", "5"},
        ReadCase{"TextAfterHeader", "[All] ; note\nDecay=6\n", "All", "Decay", "6"},
        ReadCase{"Crlf", "[All]\r\nRipRad=3\r\nDecay=8\r\n", "All", "Decay", "8"},
        ReadCase{"LoneCr", "[All]\rRipRad=3\rDecay=9\r", "All", "Decay", "9"},
        ReadCase{"NoTrailingNewline", "[All]\nDecay=10", "All", "Decay", "10"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[All]\nDecay=11\n", "All", "Decay", "11"},
        ReadCase{"QuotedValue", "[All]\nFileName=\" a b \"\n", "All", "FileName", " a b "},
        ReadCase{"UnmatchedQuoteKept", "[All]\nFileName=\"a'\n", "All", "FileName", "\"a'"},
        ReadCase{"Utf8", "[All]\nFileName=\xc3\xa9t\xc3\xa9.jpg\n", "All", "FileName",
                 "\xc3\xa9t\xc3\xa9.jpg"},
        ReadCase{"NulBytesCostNothingElse", "[All]\nA=\0\0\x01\xff\nDecay=12\n\0\0\n"s, "All",
                 "Decay", "12"},
        ReadCase{"MegabyteLine", "[All]\nJunk=" + kMegabyte + "\n" + kMegabyte + "\nDecay=13\n",
                 "All", "Decay", "13"},
        ReadCase{"MegabyteValue", "[All]\nFileName=" + kMegabyte + "\n", "All", "FileName",
                 kMegabyte}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return param.param.name; });

// One update: the whole text before, the arguments of Set, and the whole text after. Comparing
// complete texts is what shows that neighbouring lines, comments and line ends were left as they
// were.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class ProfileWriteTest : public ::testing::TestWithParam<WriteCase> {};

// The text is compared first, for the exact bytes written, and then the value is looked up in the
// same document, so an update must be visible to Get without parsing again.
TEST_P(ProfileWriteTest, ChangesOnlyTheKeyLine) {
    const WriteCase& c = GetParam();
    ProfileDocument document;
    document.Parse(c.before);
    ASSERT_TRUE(document.Set(c.section, c.key, c.value));
    EXPECT_EQ(document.Text(), c.after);
    // Leading blanks are written but not read back: " 90" gives the line "Decay= 90", and Get
    // returns "90". The expectation is stripped the same way before the comparison.
    std::string value = c.value;
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    EXPECT_EQ(document.Get(c.section, c.key), value);
}

// A replaced line is written afresh: " decay = 5 ; old" becomes "Decay= 90", with the caller's
// spelling of the key and without the old indent or trailing note. A new key goes after the
// section's last filled line, ahead of the blank line that separates it from the next section.
// Added lines take the line ending already in use, and a last line without one gets it before
// anything is appended. The last row needs the s suffix on both strings to keep its zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"NewFile", "", "All", "Decay", " 90", "[All]\nDecay= 90\n"},
        WriteCase{"ReplaceInPlace", "; top\n[All]\nA=1\n decay = 5 ; old\nB=2\n", "All", "Decay",
                  " 90", "; top\n[All]\nA=1\nDecay= 90\nB=2\n"},
        WriteCase{"AddAtEndOfSection", "[All]\nA=1\n\n[Other]\nX=1\n", "ALL", "Decay", "-4",
                  "[All]\nA=1\nDecay=-4\n\n[Other]\nX=1\n"},
        WriteCase{"AddSectionAtEnd", "[Other]\nX=1\n", "All", "Decay", " 0",
                  "[Other]\nX=1\n[All]\nDecay= 0\n"},
        WriteCase{"NoTrailingNewline", "[All]\nA=1", "All", "Decay", "3", "[All]\nA=1\nDecay=3\n"},
        WriteCase{"KeepsCrlf", "[All]\r\nA=1\r\n", "All", "Decay", "3",
                  "[All]\r\nA=1\r\nDecay=3\r\n"},
        WriteCase{"KeepsCrlfNewSection", "[X]\r\n", "All", "Decay", "3",
                  "[X]\r\n[All]\r\nDecay=3\r\n"},
        WriteCase{"FirstDuplicateReplaced", "[All]\nDecay=1\nDecay=2\n", "All", "Decay", "7",
                  "[All]\nDecay=7\nDecay=2\n"},
        WriteCase{"KeyInLaterDuplicateSection", "[All]\nA=1\n[all]\nDecay=2\n", "All", "Decay", "7",
                  "[All]\nA=1\n[all]\nDecay=7\n"},
        WriteCase{"EmptyValue", "[All]\nDecay=1\n", "All", "Decay", "", "[All]\nDecay=\n"},
        WriteCase{"BinaryNeighbours", "[All]\n\0\xff=\x01\nA\0B\n"s, "All", "Decay", "1",
                  "[All]\n\0\xff=\x01\nA\0B\nDecay=1\n"s}),
    [](const ::testing::TestParamInfo<WriteCase>& param) { return param.param.name; });

// A round trip: QuoteIfNeeded prepares the value, Set writes it into an empty document, and Get
// must give back the original. It fails if the quoting and the unquoting on reading ever disagree.
TEST(ProfileDocumentTest, QuotedValuesReadBackExactly) {
    struct Case {
        const char* value;
        const char* written;
    };
    // Quotes are added where reading would otherwise lose something: blanks at either end, which
    // are trimmed, or a matching pair around the value, which is taken off. So "a" with its quotes
    // is written as ""a"", and the reader removes just the outer pair. An apostrophe inside a word
    // or a single opening quote loses nothing and is written unchanged.
    const Case cases[] = {
        {"a.jpg", "a.jpg"},     {" a.jpg ", "\" a.jpg \""},
        {"\ta", "\"\ta\""},     {"'a'", "\"'a'\""},
        {"\"a\"", "\"\"a\"\""}, {"it's", "it's"},
        {"\"a", "\"a"},         {"", ""},
        {" ", "\" \""},         {"\xc3\xa9 \xe6\xb0\xb4", "\xc3\xa9 \xe6\xb0\xb4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteIfNeeded(c.value), c.written);
        ProfileDocument document;
        ASSERT_TRUE(document.Set("All", "FileName", QuoteIfNeeded(c.value)));
        EXPECT_EQ(document.Get("All", "FileName"), c.value);
    }
}

// Set must refuse names and values that would read back as something else, and a refusal must
// leave the document's text exactly as it was.
TEST(ProfileDocumentTest, RefusesWhatCannotBeOneLine) {
    const std::string before = "[All]\nDecay=1\n";
    struct Case {
        const char* section;
        const char* key;
        std::string value;
    };
    // Each row would damage the file if written. The first value would add a section of its own,
    // and a carriage return ends a line just as a newline does. "De=cay" would read back as key
    // "De" with the value "cay=1", a leading bracket would look like a header, a leading semicolon
    // would make the line a comment, and "A]ll" would close its header after the A.
    const Case cases[] = {
        {"All", "Decay", "1\n[Evil]\nX=1"},
        {"All", "Decay", "a\rb"},
        {"All", "Decay", "a\0b"s},
        {"All", "", "1"},
        {"All", "  ", "1"},
        {"All", "De=cay", "1"},
        {"All", "[Decay", "1"},
        {"All", ";Decay", "1"},
        {"", "Decay", "1"},
        {"A]ll", "Decay", "1"},
        {"All\n", "Decay", "1"},
        {"All", "Dec\nay", "1"},
    };
    // The document is parsed anew for each row, so one wrongly accepted change cannot spoil the
    // rows after it.
    for (const Case& c : cases) {
        ProfileDocument document;
        document.Parse(before);
        EXPECT_FALSE(document.Set(c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_EQ(document.Text(), before);
    }
}

class ProfileFileTest : public ::testing::Test {
  protected:
    TempFolder temp;
    // Built from temp, so it has to be declared after it: members are initialised in the order of
    // declaration.
    std::string ini = temp.File("plash.ini");
    // The name a save in this process gives its temporary file, for example plash.ini.4321.tmp for
    // process 4321. It must follow the naming used by Save; if the two drift apart, the checks
    // that no temporary is left would pass without testing anything.
    std::string TempName() const { return ini + "." + std::to_string(::getpid()) + ".tmp"; }
};

// The first read finds no file and returns the default. The first write creates the file, and the
// third, for "all", joins the existing [All] ahead of [Other] instead of opening a second section.
TEST_F(ProfileFileTest, SingleKeyRoutinesCreateAndKeep) {
    EXPECT_EQ(GetPrivateProfileString("All", "Decay", "90", ini), "90");
    EXPECT_TRUE(WritePrivateProfileString("All", "Decay", " 91", ini));
    EXPECT_TRUE(WritePrivateProfileString("Other", "Key", "v", ini));
    EXPECT_TRUE(WritePrivateProfileString("all", "RipRad", "-4", ini));
    EXPECT_EQ(ReadWholeFile(ini), "[All]\nDecay= 91\nRipRad=-4\n[Other]\nKey=v\n");
    EXPECT_EQ(GetPrivateProfileString("ALL", "decay", "90", ini), "91");
    EXPECT_FALSE(fs::exists(TempName()));
}

TEST_F(ProfileFileTest, BinaryFileKeepsItsOtherBytes) {
    // The s suffix matters: the text begins with a zero byte, so without it the string would be
    // empty. The same bytes stand before and after the real section, which shows that neither side
    // of the changed line is touched.
    std::string junk = "\0\x01\x02[All\0]\n\xff\xfe=\0\n"s;
    WriteWholeFile(ini, junk + "[All]\nDecay=1\n" + junk);
    EXPECT_EQ(GetPrivateProfileString("All", "Decay", "", ini), "1");
    EXPECT_TRUE(WritePrivateProfileString("All", "Decay", "2", ini));
    EXPECT_EQ(ReadWholeFile(ini), junk + "[All]\nDecay=2\n" + junk);
}

// Saving through a link has to update the file it points to. Renaming a new file straight over the
// link would leave a regular file in its place and the real file with its old content.
TEST_F(ProfileFileTest, SaveKeepsModeAndSymbolicLink) {
    std::string real = temp.File("real.ini");
    WriteWholeFile(real, "[All]\nA=1\n");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, ini);
    ASSERT_TRUE(WritePrivateProfileString("All", "A", "2", ini));
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_EQ(ReadWholeFile(real), "[All]\nA=2\n");
    // Masking with perms::all leaves the nine read, write and execute bits, which must still be
    // the 0640 set above and not the mode a newly created file happens to get.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ProfileFileTest, UnreadableFileIsNeverReplaced) {
    // A folder where the file should be cannot be read, so it must not be overwritten either.
    fs::create_directory(ini);
    ProfileDocument document;
    EXPECT_EQ(document.Load(ini), ProfileDocument::LoadResult::Unreadable);
    // An unreadable file acts as an empty document for lookups, so callers still get their
    // defaults.
    EXPECT_EQ(document.Get("All", "Decay", "90"), "90");
    // The change gives Save something to write, so its refusal below cannot be put down to an
    // unmodified document.
    document.Set("All", "Decay", "1");
    EXPECT_FALSE(document.Save(ini));
    EXPECT_FALSE(WritePrivateProfileString("All", "Decay", "1", ini));
    EXPECT_TRUE(fs::is_directory(ini));
}

TEST_F(ProfileFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    // The extra section shows that a failed save loses nothing and that the later successful one
    // carries over what it did not change.
    const std::string old = "[All]\nDecay=1\n[Keep]\nX=y\n";
    WriteWholeFile(ini, old);
    ProfileDocument document;
    ASSERT_EQ(document.Load(ini), ProfileDocument::LoadResult::Read);
    document.Set("All", "Decay", "2");

    // The temporary file cannot be created where a folder of its name stands.
    fs::create_directory(TempName());
    // The save stops at the temporary's name, before the old file is touched.
    EXPECT_FALSE(document.Save(ini));
    EXPECT_EQ(ReadWholeFile(ini), old);
    fs::remove(TempName());

    // A stale temporary file of an earlier run is replaced, not a reason to fail.
    WriteWholeFile(TempName(), "stale");
    // The same document is saved again without another Set: the failed attempt must not have
    // dropped the pending change.
    EXPECT_TRUE(document.Save(ini));
    EXPECT_EQ(ReadWholeFile(ini), "[All]\nDecay=2\n[Keep]\nX=y\n");
    EXPECT_FALSE(fs::exists(TempName()));

    // A folder below a file cannot hold anything.
    EXPECT_FALSE(document.Save(ini + "/child.ini"));
    EXPECT_FALSE(document.Save(""));
}

TEST_F(ProfileFileTest, DiskFullKeepsTheOldFile) {
    const std::string old = "[All]\nDecay=1\n";
    WriteWholeFile(ini, old);
    ProfileDocument document;
    document.Load(ini);
    // 64 KiB is sixteen times the 4096-byte limit set below, so the save is certain to run into it
    // partway.
    document.Set("All", "FileName", std::string(64 * 1024, 'n'));

    // A file size limit makes writes fail the way a full disk does.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {
    }, previous{};
    // Passing the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write returns an error instead, and Save gets to handle it.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    // Just the soft limit is lowered. The hard limit stays as it was, because a process without
    // privileges may raise its soft limit again up to the hard one but cannot raise the hard one.
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept, and limit and signal handling are put back before the checks, so that
    // messages from a failed check are not themselves cut off by the limit.
    bool saved_ok = document.Save(ini);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(ReadWholeFile(ini), old);
    EXPECT_FALSE(fs::exists(TempName()));
}

// One kind of obstacle and the function that puts it at the given path.
struct SpecialCase {
    const char* name;
    // Returns nothing, as a function that uses ASSERT_EQ must.
    std::function<void(const std::string& ini)> make;
};

class ProfileSpecialFileTest : public ::testing::TestWithParam<SpecialCase> {
  protected:
    TempFolder temp;
    std::string ini = temp.File("plash.ini");
};

// Whatever stands where the file should be is read as nothing, never waits, and is kept.
TEST_P(ProfileSpecialFileTest, CountsAsUnreadableAndIsKept) {
    GetParam().make(ini);
    // symlink_status looks at the link and not at what it points to, so the later comparison
    // notices a link that was replaced by a file.
    const fs::file_status before = fs::symlink_status(ini);
    // Asking for the size of a pipe or a folder is an error, so the size is taken for a regular
    // file and is 0 otherwise. Of the four rows, the oversized file is the one that reaches the
    // size check at the end.
    const std::uintmax_t size = fs::is_regular_file(ini) ? fs::file_size(ini) : 0;
    ProfileDocument document;
    // The pipe has no writer, so an ordinary open for reading would wait for ever, and /dev/zero
    // never reaches an end. A Load that treats either as a normal file shows up here as a hang,
    // not as a failed check.
    EXPECT_EQ(document.Load(ini), ProfileDocument::LoadResult::Unreadable);
    EXPECT_EQ(document.Get("All", "Decay", "90"), "90");
    // Changes in memory are still accepted after an unreadable load; it is the save that refuses.
    ASSERT_TRUE(document.Set("All", "Decay", "1"));
    EXPECT_FALSE(document.Save(ini));
    EXPECT_FALSE(WritePrivateProfileString("All", "Decay", "1", ini));
    EXPECT_EQ(fs::symlink_status(ini).type(), before.type());
    if (size != 0) {
        EXPECT_EQ(fs::file_size(ini), size);
    }
}

// 17 << 20 is 17,825,792 newlines, on top of 14 bytes of proper INI text. The file would parse
// without trouble, so its size is the reason it counts as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSpecialFileTest,
    ::testing::Values(
        SpecialCase{"Fifo",
                    [](const std::string& ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }},
        SpecialCase{"LinkToDevZero",
                    [](const std::string& ini) { fs::create_symlink("/dev/zero", ini); }},
        SpecialCase{"Folder", [](const std::string& ini) { fs::create_directory(ini); }},
        SpecialCase{"LargerThan16MB",
                    [](const std::string& ini) {
                        WriteWholeFile(ini, "[All]\nDecay=1\n" + std::string(17 << 20, '\n'));
                    }}),
    [](const ::testing::TestParamInfo<SpecialCase>& param) { return param.param.name; });

TEST_F(ProfileFileTest, SixteenMegabytesAreRead) {
    // The section and key lines take 14 bytes, so the filler brings the file to exactly
    // kMaxFileBytes: the bound itself is still allowed. The semicolons form one long comment line.
    WriteWholeFile(ini, "[All]\nDecay=3\n" + std::string(ProfileDocument::kMaxFileBytes - 14, ';'));
    EXPECT_EQ(GetPrivateProfileString("All", "Decay", "", ini), "3");
}

// Lines of 16 bytes, numbered, so that which of them a save kept shows in the text.
std::string Filler(std::size_t count, const std::string& end = "\n") {
    std::string lines;
    lines.reserve(count * 16);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        lines.push_back(';');
        lines.append(15 - end.size() - number.size(), '0').append(number).append(end);
    }
    return lines;
}

constexpr std::string_view kLongName = "images/a-long-picture-name.jpg";

std::string LongNameLine(const char* end = "\n") {
    return "FileName=" + std::string(kLongName) + end;
}

struct NearTheBoundCase {
    const char* name;
    std::size_t fixed;  // bytes of the file beside its filler lines
    // The file with n filler lines, and what the save must write.
    std::function<std::string(std::size_t n)> before;
    std::function<std::string(std::size_t n)> after;
    std::function<ProfileDocument::Dropped(std::size_t n)> dropped;
};

class ProfileNearTheBoundTest : public ::testing::TestWithParam<NearTheBoundCase> {
  protected:
    TempFolder temp;
    std::string ini = temp.File("plash.ini");
};

// A file a few bytes below the bound (8 to 23), which the changes push past it: the save keeps
// the changed keys and their sections and leaves out the fewest lines from the end back, the
// rest in its order, and says which; the file written reads back.
TEST_P(ProfileNearTheBoundTest, SavesTheChangesWithoutTheLastOtherLines) {
    const NearTheBoundCase& c = GetParam();
    const std::size_t n = (ProfileDocument::kMaxFileBytes - 8 - c.fixed) / 16;
    const std::string old = c.before(n);
    ASSERT_LE(old.size(), ProfileDocument::kMaxFileBytes - 8);
    WriteWholeFile(ini, old);
    ProfileDocument document;
    ASSERT_EQ(document.Load(ini), ProfileDocument::LoadResult::Read);
    ASSERT_TRUE(document.Set("All", "Decay", "4"));
    ASSERT_TRUE(document.Set("All", "FileName", kLongName));
    ProfileDocument::Dropped dropped;
    ASSERT_TRUE(document.Save(ini, &dropped));
    const std::string text = ReadWholeFile(ini);
    EXPECT_LE(text.size(), ProfileDocument::kMaxFileBytes);
    EXPECT_TRUE(text == c.after(n))
        << "wrote " << text.size() << " bytes, ending "
        << text.substr(text.size() - std::min<std::size_t>(80, text.size()));
    const ProfileDocument::Dropped expected = c.dropped(n);
    EXPECT_EQ(dropped.lines, expected.lines);
    EXPECT_EQ(dropped.bytes, expected.bytes);
    EXPECT_EQ(dropped.firstLine, expected.firstLine);
    ProfileDocument reread;
    ASSERT_EQ(reread.Load(ini), ProfileDocument::LoadResult::Read);
    EXPECT_EQ(reread.Get("All", "Decay"), "4");
    EXPECT_EQ(reread.Get("All", "FileName"), std::string(kLongName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileNearTheBoundTest,
    ::testing::Values(
        // The new key goes after the section's last line, the file's last: two filler lines go
        // to make room for its 40 bytes.
        NearTheBoundCase{
            "OtherLinesEndTheSection", 14,
            [](std::size_t n) { return "[All]\nDecay=3\n" + Filler(n); },
            [](std::size_t n) { return "[All]\nDecay=4\n" + Filler(n - 2) + LongNameLine(); },
            [](std::size_t n) {
                return ProfileDocument::Dropped{2, 32, n + 1};
            }},
        NearTheBoundCase{"OtherSectionsComeFirst", 22,
                         [](std::size_t n) { return "[Other]\n" + Filler(n) + "[All]\nDecay=3\n"; },
                         [](std::size_t n) {
                             return "[Other]\n" + Filler(n - 2) + "[All]\nDecay=4\n" +
                                    LongNameLine();
                         },
                         [](std::size_t n) {
                             return ProfileDocument::Dropped{2, 32, n};
                         }},
        NearTheBoundCase{
            "TheSectionIsNew", 8, [](std::size_t n) { return "[Other]\n" + Filler(n); },
            [](std::size_t n) {
                return "[Other]\n" + Filler(n - 3) + "[All]\nDecay=4\n" + LongNameLine();
            },
            [](std::size_t n) {
                return ProfileDocument::Dropped{3, 48, n - 1};
            }},
        // The key stands in a second section of the name, before one of another name: that
        // one goes first, then a filler line; both sections of the name stay.
        NearTheBoundCase{"KeysInTwoSectionsOfTheName", 50,
                         [](std::size_t n) {
                             return "[All]\nDecay=3\n[Other]\n" + Filler(n) +
                                    "[All]\nFileName=x\n[Last]\nk=v\n";
                         },
                         [](std::size_t n) {
                             return "[All]\nDecay=4\n[Other]\n" + Filler(n - 1) + "[All]\n" +
                                    LongNameLine();
                         },
                         [](std::size_t n) {
                             return ProfileDocument::Dropped{3, 27, n + 3};
                         }},
        NearTheBoundCase{"CarriageReturnLineEnds", 16,
                         [](std::size_t n) { return "[All]\r\nDecay=3\r\n" + Filler(n, "\r\n"); },
                         [](std::size_t n) {
                             return "[All]\r\nDecay=4\r\n" + Filler(n - 2, "\r\n") +
                                    LongNameLine("\r\n");
                         },
                         [](std::size_t n) {
                             return ProfileDocument::Dropped{2, 32, n + 1};
                         }}),
    [](const ::testing::TestParamInfo<NearTheBoundCase>& param) { return param.param.name; });

TEST_F(ProfileFileTest, OneLongLineGoesWholeWhenItDoesNotFit) {
    const std::string head = "[All]\nDecay=3\n;";
    const std::string old =
        head + std::string(ProfileDocument::kMaxFileBytes - head.size() - 30, 'x') + "\n;a\n;b\n";
    WriteWholeFile(ini, old);
    ProfileDocument document;
    ASSERT_EQ(document.Load(ini), ProfileDocument::LoadResult::Read);
    ASSERT_TRUE(document.Set("All", "FileName", kLongName));
    ProfileDocument::Dropped dropped;
    ASSERT_TRUE(document.Save(ini, &dropped));
    EXPECT_EQ(ReadWholeFile(ini), "[All]\nDecay=3\nFileName=" + std::string(kLongName) + "\n");
    EXPECT_EQ(dropped.lines, 3u);
    EXPECT_EQ(dropped.firstLine, 3u);
}

TEST_F(ProfileFileTest, ChangesThatCannotFitKeepTheOldFile) {
    const std::string old = "[All]\nDecay=3\n[Other]\nk=v\n";
    WriteWholeFile(ini, old);
    ProfileDocument document;
    ASSERT_EQ(document.Load(ini), ProfileDocument::LoadResult::Read);
    ASSERT_TRUE(document.Set("All", "FileName", std::string(ProfileDocument::kMaxFileBytes, 'n')));
    ProfileDocument::Dropped dropped;
    EXPECT_FALSE(document.Save(ini, &dropped));
    EXPECT_EQ(dropped.lines, 0u);
    EXPECT_EQ(ReadWholeFile(ini), old);
    EXPECT_FALSE(fs::exists(TempName()));
}

TEST_F(ProfileFileTest, DanglingLinkGetsItsTargetAndStays) {
    fs::create_directory(temp.File("real"));
    // A relative target is resolved from the folder the link is in, not from the working
    // directory. The folder "real" exists but the file does not, so the link points at nothing
    // yet.
    fs::create_symlink("real/plash.ini", ini);
    ProfileDocument document;
    // Missing is kept apart from Unreadable because the next step differs: a missing file may be
    // created by Save, an unreadable one must be left alone.
    EXPECT_EQ(document.Load(ini), ProfileDocument::LoadResult::Missing);
    ASSERT_TRUE(document.Set("All", "Decay", " 7"));
    ASSERT_TRUE(document.Save(ini));
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_EQ(ReadWholeFile(temp.File("real/plash.ini")), "[All]\nDecay= 7\n");
}

// A process that has ended and whose id is free again.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    // _exit leaves at once, without running the test program's exit handlers or flushing its
    // copied output buffers. The wait that follows collects the child; until then its id would
    // still count as in use.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ProfileFileTest, TemporariesOfEndedSavesGoAtTheNextSave) {
    // Three leftovers that differ in the middle part of the name. The first belongs to a process
    // that has ended and may go. The parent of this test is still running, so a file with its id
    // could be a save in progress. "backup" is no process id, so that file is none of the saver's
    // business.
    const std::string ended = ini + "." + std::to_string(EndedProcess()) + ".tmp";
    const std::string running = ini + "." + std::to_string(::getppid()) + ".tmp";
    const std::string other = ini + ".backup.tmp";
    for (const std::string& name : {ended, running, other}) WriteWholeFile(name, "[All]\nA=");
    ASSERT_TRUE(WritePrivateProfileString("All", "Decay", "1", ini));
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
}

// Names of the entries ending in .tmp, without their folder. They come in no particular order,
// which suits the callers: they compare against no name or a single one.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename());
    }
    return names;
}

// Child processes save in an endless loop and are killed at varying moments. Whatever the moment,
// the file must be either the old or the new version as a whole, which calls for a single rename
// as the last step.
TEST_F(ProfileFileTest, KilledSavesLeaveTheFileWholeAndNoTemporary) {
    // Four MiB make each save long enough for a kill to have a good chance of landing in the
    // middle of one.
    const std::string big(4 << 20, 'v');
    WriteWholeFile(ini, "[All]\nDecay=0\nFileName=" + big + "\n");
    // A probe for files without names. The descriptor is closed straight away, but its number goes
    // on serving as the answer: below zero means that this file system or kernel does not offer
    // them.
    const int unnamed = ::open(temp.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed >= 0) ::close(unnamed);
    // The kill comes after 3 ms in the first round and 36 ms in the last, to hit different stages
    // of a save.
    for (int round = 1; round <= 12; ++round) {
        const pid_t saver = ::fork();
        if (saver == 0) {
            // The child has no way out of this loop except the signal, so it cannot return into
            // the test framework and run the remaining tests a second time.
            for (int n = 0;; ++n) {
                ProfileDocument document;
                document.Load(ini);
                document.Set("All", "Decay", std::to_string(n));
                document.Save(ini);
            }
        }
        ::usleep(static_cast<useconds_t>(round * 3000));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        ProfileDocument document;
        // A truncated file could still load, so the long value is compared in full as well. Decay
        // is not checked, since its number depends on when the kill came.
        ASSERT_EQ(document.Load(ini), ProfileDocument::LoadResult::Read);
        EXPECT_EQ(document.Get("All", "FileName"), big) << round;
        // Where the file system makes files without names, a killed save leaves none behind,
        // unless the kill fell between naming the new file and renaming it over the old: then
        // the saver's own temporary is left, for the next save to remove.
        if (unnamed >= 0) {
            const std::vector<std::string> left = Temporaries(temp.Path());
            const std::string own = "plash.ini." + std::to_string(saver) + ".tmp";
            EXPECT_TRUE(left.empty() || left == std::vector<std::string>{own}) << round;
        }
    }
    // A last undisturbed save has to clear away whatever the killed ones left.
    ASSERT_TRUE(WritePrivateProfileString("All", "Decay", "x", ini));
    EXPECT_EQ(Temporaries(temp.Path()), std::vector<std::string>{});
}

// Makes every linkat of this process fail the way it does where /proc is missing. Only the
// native system call numbers are looked at: the process that calls this makes no others.
bool FailEveryLink() {
    // The first instruction loads the system call number. If it equals linkat, the jump skips
    // nothing and the next instruction returns ENOENT; for another call, such as write, it skips
    // one instruction and reaches the one that allows it.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // Without special privileges the kernel accepts a filter just after no_new_privs is set, so
    // the order of the two calls matters. A filter cannot be taken off again, which is why this
    // has to run in a child process.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(ProfileFileTest, SaveThatCannotNameAnUnnamedFileWritesTheNamedTemporary) {
    WriteWholeFile(ini, "[All]\nDecay=1\n");
    ::chmod(ini.c_str(), 0640);
    // Exit codes of the child. The third keeps "the filter could not be installed" apart from "the
    // save failed", so that the parent can skip the test instead of failing it.
    enum { kSaved, kNotSaved, kNoFilter };
    // The filter lasts for the life of its process, so the save runs in a child and the parent
    // keeps a working linkat for the later tests.
    const pid_t saver = ::fork();
    if (saver == 0) {
        if (!FailEveryLink()) ::_exit(kNoFilter);
        ::_exit(WritePrivateProfileString("All", "Decay", "2", ini) ? kSaved : kNotSaved);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "system calls cannot be filtered here";
    EXPECT_EQ(WEXITSTATUS(status), kSaved);
    EXPECT_EQ(ReadWholeFile(ini), "[All]\nDecay=2\n");
    // The fallback creates its temporary by another route, so the mode of the old file has to be
    // checked again here.
    EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Temporaries(temp.Path()), std::vector<std::string>{});
}

// Files of the nasty-input corpus, next to this source.
std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    // Found through the source path the compiler was given, so the tests need the source tree to
    // be still in that place when they run.
    fs::path folder = fs::path(__FILE__).parent_path() / "data" / "ini";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the order of checks the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ProfileCorpusTest, NastyFilesKeepEveryOtherKeyThroughAnUpdate) {
    // Besides names that are likely to occur, the lists hold empty, blank and cut-off ones. An
    // answer of "not found" is remembered like a value, so a key that appears out of nowhere after
    // the update is noticed too.
    const char* sections[] = {"All", "Other", "", " ", "S"};
    const char* keys[] = {"Left",     "Top", "Decay", "RipRad", "TBH", "FileName",
                          "Interval", "X",   "",      "De",     "K"};
    std::vector<fs::path> files = CorpusFiles();
    // With an empty folder the loop below would check nothing and still pass.
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string bytes = ReadWholeFile(file.string());
        ProfileDocument document;
        ASSERT_EQ(document.Load(file.string()), ProfileDocument::LoadResult::Read);
        EXPECT_EQ(document.Text(), bytes);

        // Answers in the order section, then key: 55 of them for 5 sections and 11 keys. "Other"
        // with "Top" is number 11 + 1 = 12, counting from 0.
        std::vector<std::optional<std::string>> before;
        for (const char* section : sections) {
            for (const char* key : keys) before.push_back(document.Get(section, key));
        }
        ASSERT_TRUE(document.Set("All", "Decay", " 5"));
        EXPECT_EQ(document.Get("all", "DECAY"), "5");

        // The copy goes to a folder of its own, so the corpus files are read but not written.
        TempFolder temp;
        ASSERT_TRUE(document.Save(temp.File("copy.ini")));
        ProfileDocument reread;
        ASSERT_EQ(reread.Load(temp.File("copy.ini")), ProfileDocument::LoadResult::Read);
        EXPECT_EQ(reread.Text(), document.Text());
        std::size_t i = 0;
        for (const char* section : sections) {
            for (const char* key : keys) {
                // string_view compares the characters; comparing two char pointers would compare
                // addresses.
                bool updated =
                    std::string_view(section) == "All" && std::string_view(key) == "Decay";
                if (!updated) {
                    EXPECT_EQ(reread.Get(section, key), before[i]) << section << "/" << key;
                }
                // Counted for the updated key as well, or each later answer would be compared with
                // its neighbour's.
                ++i;
            }
        }
    }
}

}  // namespace
