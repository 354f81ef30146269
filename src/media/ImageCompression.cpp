// SPDX-License-Identifier: Apache-2.0
#include "media/ImageCompression.h"

#include <QBuffer>

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace kelvo {

namespace {

constexpr int subsampling = TJSAMP_420;
constexpr int flags = TJFLAG_ACCURATEDCT;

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

QImage rgb32(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

int jpegQuality(double quality)
{
    return std::clamp(int(std::lround(quality * 100.0)), 1, 100);
}

const std::vector<int> &jpegQualitySteps()
{
    static const std::vector<int> steps = [] {
        std::vector<int> qualities;
        for (double quality = 1.0; quality > 0; quality -= 0.1)
            qualities.push_back(jpegQuality(quality));
        return qualities;
    }();
    return steps;
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    // One compressor per thread: encoders on different workers never share one.
    thread_local TurboJpegHandle compressor;
    if (!compressor.handle)
        return {};
    const QImage pixels = rgb32(image);
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(compressor.handle, pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()),
                                   pixels.height(), TJPF_BGRX, &jpeg, &size, subsampling, quality, flags);
    std::unique_ptr<unsigned char, decltype(&tjFree)> owned(jpeg, &tjFree);
    if (failed != 0 || !jpeg)
        return {};
    return QByteArray(reinterpret_cast<const char *>(jpeg), qsizetype(size));
}

QByteArray compressTo(const QImage &image, int expectedSizeInKb)
{
    FrameCompressor compressor(expectedSizeInKb);
    return compressor.compress(image);
}

// The picture converted to the JPEG's own colour planes (Y, Cb, Cr, chroma subsampled) once, and
// compressed from them at each quality: the same steps, and the same bytes, as tjCompress2 on the
// RGB pixels, with the conversion done only once.
struct FrameCompressor::Encoder {
    TurboJpegHandle compressor;
    std::vector<unsigned char> planeBytes;
    std::array<unsigned char *, 3> planes{};
    std::array<int, 3> strides{};
    int width = 0;
    int height = 0;
    std::vector<unsigned char> output;

    bool load(const QImage &pixels)
    {
        // Where the width is not a whole number of 16-pixel blocks, the JPEG encoder pads the
        // right edge before subsampling the chroma and the planes are padded after it: the bytes
        // would differ. Such pictures take the RGB path.
        if (pixels.width() % 16 != 0)
            return false;
        width = pixels.width();
        height = pixels.height();
        size_t total = 0;
        std::array<size_t, 3> sizes{};
        for (int plane = 0; plane < 3; ++plane) {
            const int planeWidth = tjPlaneWidth(plane, width, subsampling);
            const int planeHeight = tjPlaneHeight(plane, height, subsampling);
            if (planeWidth <= 0 || planeHeight <= 0)
                return false;
            strides[size_t(plane)] = planeWidth;
            sizes[size_t(plane)] = size_t(planeWidth) * size_t(planeHeight);
            total += sizes[size_t(plane)];
        }
        planeBytes.resize(total);
        unsigned char *next = planeBytes.data();
        for (size_t plane = 0; plane < 3; ++plane) {
            planes[plane] = next;
            next += sizes[plane];
        }
        return tjEncodeYUVPlanes(compressor.handle, pixels.constBits(), width, int(pixels.bytesPerLine()), height,
                                 TJPF_BGRX, planes.data(), strides.data(), subsampling, flags)
               == 0;
    }

    QByteArray encode(int quality)
    {
        // A buffer of the worst-case size: the encoder never has to grow it.
        const unsigned long capacity = tjBufSize(width, height, subsampling);
        if (capacity == static_cast<unsigned long>(-1))
            return {};
        output.resize(capacity);
        unsigned char *jpeg = output.data();
        unsigned long size = capacity;
        const unsigned char *source[3] = {planes[0], planes[1], planes[2]};
        if (tjCompressFromYUVPlanes(compressor.handle, source, width, strides.data(), height, subsampling, &jpeg, &size,
                                    quality, flags | TJFLAG_NOREALLOC)
            != 0)
            return {};
        return QByteArray(reinterpret_cast<const char *>(jpeg), qsizetype(size));
    }
};

FrameCompressor::FrameCompressor(int expectedSizeInKb)
    : m_bound(qint64(expectedSizeInKb) * 1024), m_encoder(std::make_unique<Encoder>())
{
}

FrameCompressor::~FrameCompressor() = default;

QByteArray FrameCompressor::compress(const QImage &image)
{
    m_lastStep = -1;
    if (image.isNull())
        return {};
    const QImage pixels = rgb32(image);
    const std::vector<int> &steps = jpegQualitySteps();
    const int count = int(steps.size());
    const bool loaded = m_encoder->compressor.handle && m_encoder->load(pixels);

    auto attempt = [&](int step) -> QByteArray {
        ++m_attempts;
        // Without the planes, the RGB path gives the same bytes, only slower.
        return loaded ? m_encoder->encode(steps[size_t(step)]) : encodeJpeg(pixels, steps[size_t(step)]);
    };
    auto fits = [&](const QByteArray &jpeg) { return !jpeg.isEmpty() && jpeg.size() < m_bound; };

    int step = std::clamp(m_start, 0, count - 1);
    QByteArray found = attempt(step);
    if (fits(found)) {
        // Up while the next higher quality still fits.
        while (step > 0) {
            QByteArray higher = attempt(step - 1);
            if (!fits(higher))
                break;
            found = std::move(higher);
            --step;
        }
    } else {
        // Down to the first quality that fits.
        found.clear();
        while (++step < count) {
            QByteArray lower = attempt(step);
            if (fits(lower)) {
                found = std::move(lower);
                break;
            }
        }
    }
    if (!found.isEmpty()) {
        m_lastStep = step;
        m_start = step;
        return found;
    }
    // The PNG is only needed when no JPEG fits, so it is made only then. The next picture is
    // likely no easier: its search starts at the lowest quality.
    m_start = count - 1;
    return encodePng(image);
}

} // namespace kelvo
