// Trackbars realised as QSlider; programmatic changes are made with the signals blocked, so
// only the user's moves reach the dialog.
#include "platform/trackbar.h"

#include <QSignalBlocker>
#include <QSlider>

#include "platform/qt/qt_controls.h"

namespace {

QSlider* SliderOf(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr || window->kind != ControlKind::Trackbar) return nullptr;
    return static_cast<QSlider*>(window->widget.data());
}

}  // namespace

QWidget* CreateTrackbarControl(Window* window, QWidget* parent, const std::string&) {
    auto* slider = new KeepsMouse<QSlider>(Qt::Horizontal, parent);
    if ((window->style & TBS_AUTOTICKS) != 0) {
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
    }
    slider->setSingleStep(1);
    // Every step of a drag counts, as every key and every click in the channel does.
    slider->setTracking(true);
    QObject::connect(slider, &QSlider::valueChanged, slider, [window] {
        if (ToWindow(window) == nullptr) return;
        SendMessage(window->parent, WM_HSCROLL, 0, TrackbarParam(window));
    });
    return slider;
}

void SetTrackbarRange(WindowHandle trackbar, int minimum, int maximum) {
    if (QSlider* slider = SliderOf(trackbar)) {
        const QSignalBlocker quiet(slider);
        slider->setRange(minimum, maximum);
    }
}

void SetTrackbarPageSize(WindowHandle trackbar, int pageSize) {
    if (QSlider* slider = SliderOf(trackbar)) slider->setPageStep(pageSize);
}

void SetTrackbarPos(WindowHandle trackbar, int position) {
    if (QSlider* slider = SliderOf(trackbar)) {
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
    }
}

int GetTrackbarPos(WindowHandle trackbar) {
    const QSlider* slider = SliderOf(trackbar);
    return slider != nullptr ? slider->value() : 0;
}

int GetTrackbarMin(WindowHandle trackbar) {
    const QSlider* slider = SliderOf(trackbar);
    return slider != nullptr ? slider->minimum() : 0;
}

int GetTrackbarMax(WindowHandle trackbar) {
    const QSlider* slider = SliderOf(trackbar);
    return slider != nullptr ? slider->maximum() : 0;
}

int GetTrackbarPageSize(WindowHandle trackbar) {
    const QSlider* slider = SliderOf(trackbar);
    return slider != nullptr ? slider->pageStep() : 0;
}
