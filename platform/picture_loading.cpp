// Pictures asked for while the window goes on: the picture room's thread decodes them, and its
// descriptor, watched by the message loop, tells when one is there. The loop sleeps meanwhile;
// nothing looks for the picture on a timer.
#include "platform/picture_loading.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <utility>

#include "pictures/picture_requests.h"
#include "platform/picture_files.h"

namespace {

struct Arrival {
    WindowHandle window = nullptr;
    std::uint32_t message = 0;
    QPointer<QSocketNotifier> notifier;
    bool arrived = false;
    BitmapHandle bitmap = nullptr;
    std::string problem;
};

Arrival& TheArrival() {
    static Arrival arrival;
    return arrival;
}

void LetGo(Arrival& arrival) {
    if (arrival.bitmap != nullptr) DeleteBitmap(arrival.bitmap);
    arrival.bitmap = nullptr;
    arrival.arrived = false;
    arrival.problem.clear();
}

// The picture is taken from the room at once, so the descriptor goes quiet whatever the
// window does with the message.
void Arrived() {
    Arrival& arrival = TheArrival();
    DecodedBlock block;
    std::string problem;
    if (!TakeDecoded(block, problem)) return;
    LetGo(arrival);
    arrival.bitmap = block.pixels != nullptr ? BitmapFromBlock(block) : nullptr;
    arrival.problem = problem;
    arrival.arrived = true;
    if (IsWindow(arrival.window)) SendMessage(arrival.window, arrival.message, 0, 0);
}

// One notifier per application object: tests start and end several.
bool Watching() {
    Arrival& arrival = TheArrival();
    if (arrival.notifier != nullptr) return true;
    const int ready = DecodeReadyDescriptor();
    QCoreApplication* application = QCoreApplication::instance();
    if (ready < 0 || application == nullptr) return false;
    arrival.notifier = new QSocketNotifier(ready, QSocketNotifier::Read, application);
    QObject::connect(arrival.notifier, &QSocketNotifier::activated, application, [] { Arrived(); });
    return true;
}

}  // namespace

void RequestPictureFile(WindowHandle window, std::uint32_t message, const std::string& path,
                        PictureKinds kinds) {
    Arrival& arrival = TheArrival();
    LetGo(arrival);
    arrival.window = window;
    arrival.message = message;
    if (Watching()) {
        RequestDecode(path, kinds);
        return;
    }
    // Without a descriptor to watch, the picture is decoded here and announced all the same.
    CancelDecode();
    arrival.bitmap = kinds == PictureKinds::All ? LoadPictureFile(path, &arrival.problem)
                                                : LoadBitmapFile(path, &arrival.problem);
    arrival.arrived = true;
    PostMessage(window, message, 0, 0);
}

bool TakePictureFile(BitmapHandle& bitmap, std::string& problem) {
    Arrival& arrival = TheArrival();
    if (!arrival.arrived) return false;
    bitmap = std::exchange(arrival.bitmap, nullptr);
    problem = arrival.problem;
    LetGo(arrival);
    return true;
}

bool PictureFileRequested() {
    return TheArrival().arrived || DecodeRequested();
}

bool PictureFileArrived() {
    return TheArrival().arrived;
}

void CancelPictureFile() {
    CancelDecode();
    LetGo(TheArrival());
}
