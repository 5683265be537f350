// Saving the frame: Ctrl+Shift+S asks with the save dialog in the pictures folder, a name of the
// local time proposed, and writes the pixels Copy puts on the clipboard as a PNG file; the
// status bar's note names the file, its tooltip the whole path.
#include "viewer/frame_saving.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <vector>

#include "platform/accelerators.h"
#include "platform/controls.h"
#include "platform/file_dialog.h"
#include "platform/qt/qt_window.h"
#include "tests/support/viewer_run.h"
#include "viewer/main_dialog.h"

namespace fs = std::filesystem;

namespace {

TEST(FrameNameTest, IsTheProgramAndTheLocalTime) {
    std::tm t{};
    t.tm_year = 2027 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 3;
    t.tm_hour = 10;
    t.tm_min = 24;
    t.tm_sec = 31;
    EXPECT_EQ(FrameName(t), "plashwell-20270103-102431.png");
}

// The pictures folder points into the test's own folder; the dialog is answered in turn.
class FrameSaving : public ViewerTest {
  protected:
    void SetUp() override {
        pictures_ = Folder().File("home/My Pictures");
        ::setenv("XDG_PICTURES_DIR", pictures_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_PICTURES_DIR");
        SetOpenFileResponder(nullptr);
    }
    // Answers with the given answers in turn, then cancels.
    void Answer(std::vector<OpenFileAnswer> answers) {
        SetOpenFileResponder([this, answers](const OpenFileDialogView& view) {
            views_.push_back(view);
            const std::size_t n = views_.size() - 1;
            return n < answers.size() ? answers[n] : OpenFileAnswer{true, {}};
        });
    }
    // A picture and a stroke over it, so the frame holds ripples.
    std::string Ini() {
        picture_ = Folder().File("p.png");
        EXPECT_TRUE(WritePicture(picture_, 300, 200));
        return std::string(kNoTicks) + "FileName=" + picture_ + "\n";
    }
    static void Stir(ViewerState& s) {
        Splash(s.Field, 60, 50, s.Params.RipRad, s.Params.Disturb);
        for (int tick = 0; tick < 5; ++tick) AnimationTick(s);
    }
    std::vector<fs::path> Saved() const {
        std::vector<fs::path> saved;
        if (!fs::is_directory(pictures_)) return saved;
        for (const auto& entry : fs::directory_iterator(pictures_)) saved.push_back(entry.path());
        return saved;
    }

    std::string pictures_;
    std::string picture_;
    std::vector<OpenFileDialogView> views_;
};

TEST_F(FrameSaving, CtrlShiftSSavesTheCopiedPixelsAsAPngInThePicturesFolder) {
    // The proposed name, as it stands.
    SetOpenFileResponder([this](const OpenFileDialogView& view) {
        views_.push_back(view);
        return views_.size() == 1 ? OpenFileAnswer{false, view.nameBox} : OpenFileAnswer{true, {}};
    });
    QImage copied;
    std::string note;
    std::string noteTip;
    Rect main;
    Run(Ini(), [&](ViewerState& s) {
        main = GetWindowRect(s.MainDialog);
        Stir(s);
        Activate(s.MainDialog);
        InjectKey(s.MainDialog, 'S', FCONTROL | FSHIFT);
        ProcessPendingMessages();
        EXPECT_EQ(s.ShowTrackBars, 0);                  // Ctrl+S's command is another
        SendMessage(s.MainDialog, WM_COMMAND, 517, 0);  // Copy
        copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        note = GetStatusNote(s.StatusBar);
        for (QLabel* label : s.StatusBar->widget->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().toStdString() == note)
                noteTip = label->toolTip().toStdString();
        }
    });
    ASSERT_EQ(views_.size(), 1u);
    const OpenFileDialogView& view = views_.front();
    EXPECT_TRUE(view.saving);
    EXPECT_EQ(view.outer.left, main.left + 100);  // where the open dialog opens
    EXPECT_EQ(view.outer.top, main.top + 100);
    EXPECT_TRUE(view.modalToOwner);
    EXPECT_EQ(view.folder, pictures_);
    EXPECT_TRUE(std::regex_match(view.nameBox, std::regex("plashwell-[0-9]{8}-[0-9]{6}\\.png")))
        << view.nameBox;
    EXPECT_EQ(view.filters, std::vector<std::string>{kFrameFilterText});
    EXPECT_TRUE(view.cutColumns.empty());

    const std::vector<fs::path> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().filename().string(), view.nameBox);
    EXPECT_EQ(note, "  saved " + view.nameBox);
    EXPECT_EQ(noteTip, saved.front().string());
    QImageReader reader(QString::fromStdString(saved.front().string()));
    EXPECT_EQ(reader.format(), "png");
    const QImage read = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(read.size(), copied.size());
    EXPECT_TRUE(read == copied);  // the same pixels as Copy
}

TEST_F(FrameSaving, ANameTypedWithoutItsEndingGetsPng) {
    Answer({OpenFileAnswer{false, "harbour"}});
    Run(Ini(), [](ViewerState& s) { SaveDisplayFrame(s); });
    const std::vector<fs::path> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().filename(), "harbour.png");
}

TEST_F(FrameSaving, ACancelledDialogWritesNothing) {
    Answer({});
    Run(Ini(), [](ViewerState& s) {
        SaveDisplayFrame(s);
        EXPECT_EQ(GetStatusNote(s.StatusBar), "");
    });
    EXPECT_TRUE(Saved().empty());
}

TEST_F(FrameSaving, AFileThatCannotBeWrittenIsSaidSo) {
    Answer({OpenFileAnswer{false, "shot.png"}});
    Run(Ini(), [this](ViewerState& s) {
        // The pictures folder is a file: nothing can be written inside it.
        fs::create_directories(fs::path(pictures_).parent_path());
        WriteWholeFile(pictures_, "x");
        SetOpenFileResponder([this](const OpenFileDialogView& view) {
            views_.push_back(view);
            return views_.size() == 1 ? OpenFileAnswer{false, pictures_ + "/shot.png"}
                                      : OpenFileAnswer{true, {}};
        });
        SaveDisplayFrame(s);
        EXPECT_TRUE(GetStatusNote(s.StatusBar).starts_with("  cannot save shot.png: "))
            << GetStatusNote(s.StatusBar);
    });
}

}  // namespace
