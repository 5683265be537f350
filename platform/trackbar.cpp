// Trackbars realised as QSlider; programmatic changes are made with the signals blocked, so
// only the user's moves reach the dialog.
#include "platform/trackbar.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "platform/qt/qt_controls.h"

namespace {

// Ticks closer than this merge into a solid bar.
constexpr int kTickSpacing = 3;

// A trackbar as the platform's: a click anywhere beside the thumb pages toward the click, not
// only one on the thin groove; and automatic ticks thinned to one in kTickSpacing pixels.
class TrackbarWidget : public KeepsMouse<QSlider> {
  public:
    TrackbarWidget(bool autoTicks, QWidget* parent)
        : KeepsMouse<QSlider>(Qt::Horizontal, parent), autoTicks_(autoTicks) {
        if (autoTicks_) setTickPosition(QSlider::TicksBelow);
        ThinTicks();
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QPoint at = event->position().toPoint();
        if (handle.contains(at) || groove.isEmpty()) {
            KeepsMouse<QSlider>::mousePressEvent(event);
            return;
        }
        // The slider pages, and repeats while held, for a press on its groove: press there,
        // in the same column, and the rest follows as for a click on the groove itself.
        const QPoint onGroove(std::clamp(at.x(), groove.left(), groove.right()),
                              groove.center().y());
        const QPointF shift = QPointF(onGroove - at);
        QMouseEvent moved(event->type(), event->position() + shift, event->globalPosition() + shift,
                          event->button(), event->buttons(), event->modifiers(),
                          event->pointingDevice());
        KeepsMouse<QSlider>::mousePressEvent(&moved);
        event->setAccepted(moved.isAccepted());
    }
    void resizeEvent(QResizeEvent* event) override {
        KeepsMouse<QSlider>::resizeEvent(event);
        ThinTicks();
    }
    void changeEvent(QEvent* event) override {
        KeepsMouse<QSlider>::changeEvent(event);
        if (event->type() == QEvent::StyleChange) ThinTicks();
    }
    void sliderChange(SliderChange change) override {
        KeepsMouse<QSlider>::sliderChange(change);
        if (change == SliderRangeChange) ThinTicks();
    }

  private:
    // A tick for every value where they stand kTickSpacing pixels apart; otherwise every n-th
    // value, the smallest n that keeps them so.
    void ThinTicks() {
        if (!autoTicks_) return;
        QStyleOptionSlider option;
        initStyleOption(&option);
        const long long span = style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option, this);
        const long long range = static_cast<long long>(maximum()) - minimum();
        long long interval = 1;
        if (span > 0 && range > 0) {
            interval = std::max(1LL, (kTickSpacing * range + span - 1) / span);
            // A step landing one beyond the maximum is drawn at the maximum, a value after
            // the last tick: step past it.
            while (interval > 1 && interval <= range && (range + 1) % interval == 0) ++interval;
        }
        setTickInterval(static_cast<int>(std::min<long long>(interval, std::max(range, 1LL))));
    }

    bool autoTicks_;
};

constexpr auto SliderOf = &ControlOf<ControlKind::Trackbar, QSlider>;

// One of the slider's numbers; 0 for a handle that is no trackbar.
int SliderNumber(WindowHandle trackbar, int (QAbstractSlider::*number)() const) {
    const QSlider* slider = SliderOf(trackbar);
    return slider != nullptr ? (slider->*number)() : 0;
}

}  // namespace

QWidget* CreateTrackbarControl(Window* window, QWidget* parent, const std::string&) {
    auto* slider = new TrackbarWidget((window->style & TBS_AUTOTICKS) != 0, parent);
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
    return SliderNumber(trackbar, &QSlider::value);
}

int GetTrackbarMin(WindowHandle trackbar) {
    return SliderNumber(trackbar, &QSlider::minimum);
}

int GetTrackbarMax(WindowHandle trackbar) {
    return SliderNumber(trackbar, &QSlider::maximum);
}

int GetTrackbarPageSize(WindowHandle trackbar) {
    return SliderNumber(trackbar, &QSlider::pageStep);
}
