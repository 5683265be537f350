// The portable and the installed layout: where the settings, the user's images and the
// shipped files are, told from the folders around the program.
#include "system/data_places.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Lays out small program trees in a temporary folder and checks the paths FindDataPlaces derives
// from them. Program() and Shared() put the files and folders on disk first, since the answer
// depends on what exists when the lookup runs. The resulting places are then compared as strings,
// and ShippedFileName is checked against the same result. The last tests cover the running test
// program itself and the escaping of file addresses.
class DataPlacesTest : public ::testing::Test {
  protected:
    // A program file at <root>/<relative>, with the folders it needs.
    std::string Program(const std::string& relative) {
        // The relative part must not begin with a slash: joining an absolute path would drop the
        // temporary root.
        const fs::path path = fs::path(root_.Path()) / relative;
        fs::create_directories(path.parent_path());
        WriteWholeFile(path.string(), "");
        return path.string();
    }
    // With "usr" this makes <root>/usr/share/plashwell, the sibling of usr/bin that marks an
    // installed tree.
    void Shared(const std::string& prefix) {
        fs::create_directories(fs::path(root_.Path()) / prefix / "share/plashwell");
    }
    std::string At(const std::string& relative) const { return root_.File(relative); }
    TempFolder root_;
    // These folders are not created by the tests; only the text of the resulting paths is
    // compared.
    const UserFolders user_{"/home/ann", "/home/ann/conf", "/home/ann/data"};
};

TEST_F(DataPlacesTest, PortableKeepsEverythingBesideTheProgram) {
    const std::string program = Program("build/bin/plashwell");
    const DataPlaces places = FindDataPlaces(program, user_);
    EXPECT_FALSE(places.installed);
    EXPECT_EQ(places.settingsFile, At("build/bin/plashwell.ini"));
    EXPECT_EQ(places.imagesFolder, At("build/bin/images"));
    EXPECT_EQ(places.helpPage, At("build/bin/help/index.html"));
    EXPECT_EQ(places.dialogFolder, At("build/bin"));
    EXPECT_EQ(ShippedFileName(places, "images\\foot.jpg"), "images\\foot.jpg");
    EXPECT_EQ(ShippedFileName(places, "foot.bmp"), "foot.bmp");
    // The recording's fallback finds its picture from any folder.
    EXPECT_EQ(BundledFileName(places, "images\\foot.jpg"), At("build/bin/images/foot.jpg"));
}

TEST_F(DataPlacesTest, InstalledWritesIntoTheUsersFoldersOnly) {
    Shared("usr");
    const DataPlaces places = FindDataPlaces(Program("usr/bin/plashwell-lite"), user_);
    EXPECT_TRUE(places.installed);
    EXPECT_EQ(places.settingsFile, "/home/ann/conf/plashwell/plashwell-lite.ini");
    EXPECT_EQ(places.imagesFolder, "/home/ann/data/plashwell/images");
    EXPECT_EQ(places.sharedFolder, At("usr/share/plashwell"));
    EXPECT_EQ(places.helpPage, At("usr/share/plashwell/help/index.html"));
    EXPECT_EQ(places.dialogFolder, "/home/ann/data/plashwell/images");
    EXPECT_EQ(ShippedFileName(places, "images\\foot.jpg"),
              At("usr/share/plashwell/images/foot.jpg"));
    EXPECT_EQ(ShippedFileName(places, "foot.bmp"), At("usr/share/plashwell/foot.bmp"));
    EXPECT_EQ(BundledFileName(places, "images\\foot.bmp"),
              At("usr/share/plashwell/images/foot.bmp"));
}

TEST_F(DataPlacesTest, UnsetOrRelativeXdgFoldersFallBackToTheHome) {
    Shared("opt/plash");
    const std::string program = Program("opt/plash/bin/plashwell");
    // The first user leaves both folders empty, the second gives relative ones; both must end in
    // the same defaults under /home/bo.
    for (const UserFolders& user :
         {UserFolders{"/home/bo", "", ""}, UserFolders{"/home/bo", "conf", "./data"}}) {
        const DataPlaces places = FindDataPlaces(program, user);
        EXPECT_EQ(places.settingsFile, "/home/bo/.config/plashwell/plashwell.ini");
        EXPECT_EQ(places.imagesFolder, "/home/bo/.local/share/plashwell/images");
    }
}

// Only the layout decides: a shared folder somewhere else, or a program outside a "bin"
// folder, is a portable program.
TEST_F(DataPlacesTest, SharedFolderCountsOnlyBesideBin) {
    Shared("a");
    EXPECT_FALSE(FindDataPlaces(Program("a/tools/plashwell"), user_).installed);
    // Here the shared folder lies inside bin, not next to it.
    fs::create_directories(At("b/bin/share/plashwell"));
    EXPECT_FALSE(FindDataPlaces(Program("b/bin/plashwell"), user_).installed);
    // A file where the folder should be is no installed tree either.
    fs::create_directories(At("c/share"));
    WriteWholeFile(At("c/share/plashwell"), "");
    EXPECT_FALSE(FindDataPlaces(Program("c/bin/plashwell"), user_).installed);
}

TEST_F(DataPlacesTest, TheTestProgramRunsPortable) {
    EXPECT_FALSE(ProgramDataPlaces().installed);
}

TEST(FileAddressTest, EscapesWhatAnAddressCannotHoldAsItIs) {
    EXPECT_EQ(FileAddress("/usr/share/plashwell/help/index.html"),
              "file:///usr/share/plashwell/help/index.html");
    // Slashes stay as separators, while a bare # would start a fragment and a bare ? a query.
    EXPECT_EQ(FileAddress("/home/ann/my pics/#1?.html"), "file:///home/ann/my%20pics/%231%3F.html");
    // Each UTF-8 byte is escaped by itself, so é becomes %C3%A9, and a literal % becomes %25 so
    // that it isn't read as an escape.
    EXPECT_EQ(FileAddress("/opt/\xc3\xa9t\xc3\xa9/a%b"), "file:///opt/%C3%A9t%C3%A9/a%25b");
}

}  // namespace
