#include "media/ImageCompression.h"

#include <QBuffer>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kelvo {

namespace {

struct TurboJpegHandle {
    tjhandle handle = tjInitCompress();
    ~TurboJpegHandle()
    {
        if (handle)
            tjDestroy(handle);
    }
};

QByteArray encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

int jpegQuality(double quality)
{
    return std::clamp(int(std::lround(quality * 100.0)), 1, 100);
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    // One compressor per thread: encoders on different workers never share one.
    thread_local TurboJpegHandle compressor;
    if (!compressor.handle)
        return {};
    const QImage pixels = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(compressor.handle, pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()),
                                   pixels.height(), TJPF_BGRX, &jpeg, &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    std::unique_ptr<unsigned char, decltype(&tjFree)> owned(jpeg, &tjFree);
    if (failed != 0 || !jpeg)
        return {};
    return QByteArray(reinterpret_cast<const char *>(jpeg), qsizetype(size));
}

QByteArray compressTo(const QImage &image, int expectedSizeInKb)
{
    const qint64 bound = qint64(expectedSizeInKb) * 1024;
    if (image.isNull())
        return {};
    for (double quality = 1.0; quality > 0; quality -= 0.1) {
        QByteArray jpeg = encodeJpeg(image, jpegQuality(quality));
        if (!jpeg.isEmpty() && jpeg.size() < bound)
            return jpeg;
    }
    // The PNG is only needed when no JPEG fits, so it is made only then.
    return encodePng(image);
}

} // namespace kelvo
