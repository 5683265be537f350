// libFuzzer target for the picture loader: any bytes in a file, whatever its name says, give
// a bitmap of a sane size or none, without faults.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/application.h"
#include "platform/picture_files.h"
#include "system/picture_formats.h"

namespace {
std::string fileName;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitPlatform(*argc, *argv);
    fileName = "/tmp/picture_fuzz_" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the name's ending, or none, so every reader sees every kind of
    // bytes.
    const std::size_t pick = size > 0 ? data[0] % (kPictureFormats.size() + 1) : 0;
    const std::string path =
        fileName + (pick < kPictureFormats.size() ? std::string(".") + kPictureFormats[pick].ending
                                                  : std::string());
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    BitmapHandle picture = LoadPictureFileHere(path, PictureKinds::All);
    if (picture != nullptr) {
        AttachSurface(picture);
        const CanvasSize canvas = GetCanvasSize();
        if (canvas.width <= 0 || canvas.height <= 0) std::abort();
        DeleteBitmap(picture);
    }
    BitmapHandle bitmap = LoadPictureFileHere(path, PictureKinds::BitmapsOnly);
    DeleteBitmap(bitmap);
    std::remove(path.c_str());
    return 0;
}
