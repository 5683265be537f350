// The help page the build puts beside the programs: there, and every picture it shows with it,
// and what Help does when nothing can show it.
#include "viewer/commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/accelerators.h"
#include "system/data_places.h"
#include "system/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"
#include "viewer/help_address.h"
#include "viewer/viewer_build.h"

namespace {

TEST(HelpPage, LiesBesideTheProgramsWithTheIconsItShows) {
    const std::string folder = ProgramFolder() + "/help";
    const std::string page = ReadWholeFile(folder + "/index.html");
    ASSERT_FALSE(page.empty());
    const std::regex picture("<img src=\"([^\"]+)\"");
    int pictures = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), picture);
         it != std::sregex_iterator(); ++it) {
        ++pictures;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + (*it)[1].str())) << (*it)[1];
    }
    EXPECT_EQ(pictures, 11);  // one for each toolbar button
}

// Built without an address of its own, Help opens the page shipped with the program, from
// wherever the program runs (here beside it; installed, in share/plashwell/help).
TEST(HelpPage, HelpOpensTheShippedPage) {
    if (*kHelpAddress != '\0') GTEST_SKIP() << "built with its own help address";
    EXPECT_EQ(HelpAddress(), "file://" + ProgramFolder() + "/help/index.html");
}

// A desktop with no opener and no browser at all: the search path holds none, and no
// variable names one.
class NoOpener {
  public:
    explicit NoOpener(const TempFolder& folder) {
        for (const char* name : {"PATH", "BROWSER", "DEFAULT_BROWSER"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(
                name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("PATH", folder.Path().c_str(), 1);
    }
    ~NoOpener() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    NoOpener(const NoOpener&) = delete;
    NoOpener& operator=(const NoOpener&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class HelpWithoutOpener : public ViewerTest {};

// Where nothing can open the page, Help says so and where the page is, so the user can open
// it by hand.
TEST_F(HelpWithoutOpener, ShowsAMessageBoxWithThePagesPath) {
    if (*kHelpAddress != '\0') GTEST_SKIP() << "built with its own help address";
    TempFolder empty;
    const NoOpener none(empty);
    QString shown;
    Run(kNoTicks, [&shown](ViewerState& s) {
        RunLater(100, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            shown = box->text();
            box->accept();
        });
        RunCommand(s, 526);
        ProcessPendingMessages();
    });
    EXPECT_TRUE(shown.contains(QString::fromStdString(ProgramFolder() + "/help/index.html")))
        << shown.toStdString();
}

// The man page's KEYS section and the help page's table name every key of the build, each
// command's keys together in the table's order, with the button (or the name) of the command
// they send, and no other key.
struct KeyPageCase {
    const char* name;
    const char* manPage;
    const ViewerBuild* build;
};

class KeyPages : public ::testing::TestWithParam<KeyPageCase> {};

TEST_P(KeyPages, NameEveryKeyOfTheBuild) {
    const CommandTable& table = GetParam().build->commands;
    const std::string man =
        ReadWholeFile(PLASH_SOURCE_DIR "/packaging/" + std::string(GetParam().manPage));
    const std::size_t from = man.find(".SH KEYS\n");
    ASSERT_NE(from, std::string::npos) << GetParam().manPage;
    const std::string keys = man.substr(from, man.find(".SH ", from + 1) - from);
    const std::string page = ReadWholeFile(ProgramFolder() + "/help/index.html");
    std::vector<int> commands;
    for (const Accel& key : table.keys) {
        if (std::find(commands.begin(), commands.end(), key.command) == commands.end())
            commands.push_back(key.command);
    }
    for (const int command : commands) {
        std::string manNames;
        std::string pageNames;
        for (const Accel& key : table.keys) {
            if (key.command != command) continue;
            const std::string name = AcceleratorText(key);
            manNames += (manNames.empty() ? "" : ", ") + name;
            pageNames += (pageNames.empty() ? "" : ", ") + ("<kbd>" + name + "</kbd>");
        }
        const std::string button = FindCommand(table, command)->text;
        EXPECT_NE(keys.find(".B " + manNames + "\n" + button + ": "), std::string::npos)
            << manNames;
        EXPECT_NE(page.find("<td>" + button + "</td><td>" + pageNames + "</td>"), std::string::npos)
            << pageNames;
    }
    std::size_t named = 0;
    for (std::size_t at = keys.find(".B "); at != std::string::npos; at = keys.find(".B ", at + 1))
        ++named;
    EXPECT_EQ(named, commands.size());
}

INSTANTIATE_TEST_SUITE_P(Builds, KeyPages,
                         ::testing::Values(KeyPageCase{"main", "plashwell.1", &kMainBuild},
                                           KeyPageCase{"compact", "plashwell-lite.1", &kLiteBuild}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
