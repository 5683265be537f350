// Labels realised as QLabel, fonts as QFont with stand-ins for faces the system lacks.
#include "platform/label.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <cmath>
#include <deque>

#include "platform/qt/qt_controls.h"

// Turns font requests into stored QFont records and builds the label widgets. CreateFont resolves
// the face through FamilyFor, appends a record to one list shared by the whole process and returns
// its address as the handle. GetFontFamily and SetWindowFont read through that handle. No record
// is removed here, so handles last until static destruction.
struct Font {
    QFont font;
};

namespace {

// Faces the programs ask for by name, and where a free font of the same metrics lies.
struct StandIn {
    const char* face;
    const char* file;
    const char* fallback;
};
constexpr StandIn kStandIns[] = {
    {"Tahoma", "/usr/share/wine/fonts/tahoma.ttf", "DejaVu Sans Condensed"},
};

QString FamilyFor(const QString& face) {
    if (QFontDatabase::families().contains(face, Qt::CaseInsensitive)) return face;
    for (const StandIn& standIn : kStandIns) {
        if (face.compare(QLatin1String(standIn.face), Qt::CaseInsensitive) != 0) continue;
        // Gives -1 when the file cannot be loaded; the fallback family is then used.
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(standIn.file));
        const QStringList loaded =
            id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return loaded.isEmpty() ? QString::fromUtf8(standIn.fallback) : loaded.first();
    }
    return face;
}

// Handles point into this list: a deque keeps its elements in place when it grows at the end,
// where a vector would move them.
std::deque<Font>& AllFonts() {
    static std::deque<Font> fonts;
    return fonts;
}

}  // namespace

QWidget* CreateLabelControl(Window*, QWidget* parent, const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // By default QLabel guesses the format and would render text that looks like HTML.
    label->setTextFormat(Qt::PlainText);
    return label;
}

FontHandle CreateFont(const std::string& face, int pointSize, int weight, bool italic,
                      bool underline, bool strikeOut) {
    QFont font(FamilyFor(QString::fromStdString(face)));
    // 10 points give 13.33, so 13 pixels; the floor of 1 is there because QFont refuses sizes of
    // zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return &AllFonts().emplace_back(Font{font});
}

std::string GetFontFamily(FontHandle font) {
    return font != nullptr ? QFontInfo(font->font).family().toStdString() : std::string();
}

void SetWindowFont(WindowHandle control, FontHandle font) {
    Window* window = ToWindow(control);
    if (window == nullptr || font == nullptr) return;
    window->widget->setFont(font->font);
}

void SetAccessibleLabel(WindowHandle control, WindowHandle label, const std::string& name) {
    Window* target = ToWindow(control);
    Window* named = ToWindow(label);
    if (target == nullptr || named == nullptr) return;
    // A buddy is what Qt reports as the control's label relation.
    if (auto* qlabel = qobject_cast<QLabel*>(named->widget.data()))
        qlabel->setBuddy(target->widget);
    target->widget->setAccessibleName(QString::fromStdString(name));
}
