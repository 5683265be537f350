// Loading pictures into bitmaps, decoded in the decoder program (or here, for the fuzz
// targets and benchmarks) straight into the canvas block that the bitmap then holds, and
// saving bitmaps with Qt's writers.
#include "platform/picture_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <QImageWriter>

#include <cstdlib>

#include "pictures/decoder/picture_decoding.h"
#include "pictures/decoder_child.h"
#include "platform/qt/qt_surface.h"

namespace {

// Cleanup callback that Qt runs once the last image sharing the pixels is gone. The pixels are
// released first, since that call still reads the descriptor deleted after it.
void ReleaseBlock(void* block) {
    const auto* decoded = static_cast<DecodedBlock*>(block);
    ReleaseDecodedBlock(*decoded);
    delete decoded;
}

BitmapHandle LoadInChild(const std::string& path, PictureKinds kinds, std::string* problem) {
    std::string why;
    const DecodedBlock block = DecodeInChild(path, kinds, why);
    if (block.pixels == nullptr) {
        if (problem != nullptr) *problem = why;
        return nullptr;
    }
    return BitmapFromBlock(block);
}

}  // namespace

BitmapHandle BitmapFromBlock(const DecodedBlock& block) {
    auto* owned = new DecodedBlock(block);
    // Over read-only pixels: a change to the picture makes Qt copy it first.
    BitmapHandle bitmap = BitmapFromImage(
        QImage(reinterpret_cast<const uchar*>(block.pixels), block.width, block.height,
               qsizetype{4} * block.width, QImage::Format_RGB32, ReleaseBlock, owned));
    if (block.pictureWidth != block.width || block.pictureHeight != block.height) {
        bitmap->pictureSize = QSize(block.pictureWidth, block.pictureHeight);
    }
    return bitmap;
}

BitmapHandle LoadPictureFile(const std::string& path, std::string* problem) {
    return LoadInChild(path, PictureKinds::All, problem);
}

BitmapHandle LoadBitmapFile(const std::string& fileName, std::string* problem) {
    return LoadInChild(fileName, PictureKinds::BitmapsOnly, problem);
}

BitmapHandle LoadPictureFileHere(const std::string& path, PictureKinds kinds) {
    // O_NONBLOCK keeps the open of a pipe without a writer from waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    PictureBytes bytes;
    const bool read = ReadPictureBytes(fd, bytes);
    if (fd >= 0) ::close(fd);
    if (!read) return nullptr;
    // Kept outside the callback, so that a decode failing after the allocation can still free it;
    // freeing null does nothing.
    std::uint32_t* block = nullptr;
    const DecodedPicture size =
        DecodePicture(bytes.View(), kinds, [&block](const CanvasRequest& request) {
            block = static_cast<std::uint32_t*>(
                std::malloc(std::size_t{4} * request.width * request.height));
            return block;
        });
    if (size.width == 0) {
        std::free(block);
        return nullptr;
    }
    // The image takes over the block and frees it with std::free, matching the malloc above. Rows
    // are packed: 100 pixels take 400 bytes.
    BitmapHandle bitmap =
        BitmapFromImage(QImage(reinterpret_cast<uchar*>(block), size.width, size.height,
                               qsizetype{4} * size.width, QImage::Format_RGB32, std::free, block));
    if (size.pictureWidth != size.width || size.pictureHeight != size.height) {
        bitmap->pictureSize = QSize(size.pictureWidth, size.pictureHeight);
    }
    return bitmap;
}

CanvasSize PictureFileSize(BitmapHandle bitmap) {
    if (bitmap == nullptr) return {};
    const QSize size =
        bitmap->pictureSize.isEmpty() ? bitmap->canvas.image.size() : bitmap->pictureSize;
    return {size.width(), size.height()};
}

bool SavePictureFile(BitmapHandle bitmap, const std::string& path) {
    if (bitmap == nullptr || bitmap->canvas.image.isNull()) return false;
    QImageWriter writer(QString::fromUtf8(path));
    if (writer.format() == "jpg" || writer.format() == "jpeg") writer.setQuality(95);
    // Qt picks the format by the extension; one it cannot write gives false.
    return writer.write(bitmap->canvas.image);
}
