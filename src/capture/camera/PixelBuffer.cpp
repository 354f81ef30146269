// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/PixelBuffer.h"

#include "core/Log.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

namespace {

uchar clampToByte(int value)
{
    // Clamps before narrowing, so negative or over-255 results from the conversion become 0 or 255
    // instead of wrapping.
    return uchar(std::clamp(value, 0, 255));
}

// BT.601 limited-range YCbCr to RGB.
QRgb yuvToRgb(int y, int cb, int cr)
{
    // Fixed point in 1/256 steps: 298/256 stretches the 16 to 235 luma range to 0 to 255, and the
    // added 128 rounds before the shift; y 235 with neutral chroma gives (219 × 298 + 128) >> 8 =
    // 255, y 16 gives 0.
    const int c = (y - 16) * 298;
    const int d = cb - 128;
    const int e = cr - 128;
    return qRgb(clampToByte((c + 409 * e + 128) >> 8), clampToByte((c - 100 * d - 208 * e + 128) >> 8),
                clampToByte((c + 516 * d + 128) >> 8));
}

} // namespace

PixelBuffer::PixelBuffer(int width, int height, Format format) : m_width(width), m_height(height), m_format(format)
{
    if (width <= 0 || height <= 0) {
        m_width = m_height = 0;
        return;
    }
    const auto addPlane = [this](int w, int h, int bytesPerSample) {
        Plane plane;
        plane.width = w;
        plane.height = h;
        // Rows are rounded up to a multiple of 16 bytes: a 641-pixel BGRA row needs 2564 bytes and
        // gets 2576.
        plane.bytesPerRow = (w * bytesPerSample + 15) / 16 * 16; // rows aligned like camera buffers
        plane.bytes = QByteArray(qsizetype(plane.bytesPerRow) * h, '\0');
        m_planes.append(plane);
    };
    // Odd sizes round up, so a 641×481 frame gets 321×241 chroma samples and its last column and
    // row still have one.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    switch (format) {
    case Format::BGRA32:
        addPlane(width, height, 4);
        break;
    case Format::Gray8:
        addPlane(width, height, 1);
        break;
    case Format::NV12:
        addPlane(width, height, 1);
        // NV12's chroma plane holds Cb and Cr side by side, hence two bytes per sample.
        addPlane(chromaWidth, chromaHeight, 2);
        break;
    case Format::I420:
        addPlane(width, height, 1);
        addPlane(chromaWidth, chromaHeight, 1);
        addPlane(chromaWidth, chromaHeight, 1);
        break;
    }
}

PixelBuffer PixelBuffer::fromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    // Copied row by row because the buffer's 16-byte-aligned stride can differ from the image's
    // bytesPerLine.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32); // B, G, R, A in memory on little-endian
    PixelBuffer buffer(argb.width(), argb.height(), Format::BGRA32);
    for (int row = 0; row < argb.height(); ++row)
        std::memcpy(buffer.planeData(0) + qsizetype(row) * buffer.plane(0).bytesPerRow, argb.constScanLine(row),
                    size_t(argb.width()) * 4);
    return buffer;
}

QVariant PixelBuffer::attachment(const QString &key) const
{
    // setAttachment keeps each key in only one of the two maps; the propagated one is checked
    // first.
    return m_propagated.contains(key) ? m_propagated.value(key) : m_local.value(key);
}

void PixelBuffer::setAttachment(const QString &key, const QVariant &value, bool propagate)
{
    // Clearing both maps first lets a key move between propagated and local without leaving a
    // stale value behind.
    m_propagated.remove(key);
    m_local.remove(key);
    (propagate ? m_propagated : m_local).insert(key, value);
}

QVariantMap PixelBuffer::attachments() const
{
    QVariantMap all = m_local;
    // On a shared key the propagated value overwrites the local one, matching attachment().
    all.insert(m_propagated);
    return all;
}

std::optional<PixelBuffer> PixelBuffer::deepCopy() const
{
    if (isNull()) {
        consoleLine(QStringLiteral("Pixel buffer copy was nil."));
        return std::nullopt;
    }
    // m_local is not copied: local attachments stay with the source.
    PixelBuffer copy;
    copy.m_width = m_width;
    copy.m_height = m_height;
    copy.m_format = m_format;
    copy.m_propagated = m_propagated;
    for (const Plane &plane : m_planes) {
        Plane copied = plane;
        // A fresh allocation: the copy never shares pixel memory with the source.
        copied.bytes = QByteArray(plane.bytes.constData(), plane.bytes.size());
        copy.m_planes.append(copied);
    }
    return copy;
}

QImage PixelBuffer::toImage() const
{
    if (isNull())
        return {};
    if (m_format == Format::Gray8) {
        QImage image(m_width, m_height, QImage::Format_Grayscale8);
        for (int row = 0; row < m_height; ++row)
            std::memcpy(image.scanLine(row), planeData(0) + qsizetype(row) * plane(0).bytesPerRow, size_t(m_width));
        return image;
    }
    QImage image(m_width, m_height, QImage::Format_RGB32);
    if (m_format == Format::BGRA32) {
        for (int row = 0; row < m_height; ++row)
            std::memcpy(image.scanLine(row), planeData(0) + qsizetype(row) * plane(0).bytesPerRow, size_t(m_width) * 4);
        return image;
    }
    // Each 2×2 block of luma shares one chroma sample through row / 2 and column / 2: pixel (5, 3)
    // reads NV12 chroma row 1 at byte 4.
    for (int row = 0; row < m_height; ++row) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const uchar *luma = planeData(0) + qsizetype(row) * plane(0).bytesPerRow;
        for (int column = 0; column < m_width; ++column) {
            int cb = 128;
            int cr = 128;
            if (m_format == Format::NV12) {
                const uchar *chroma = planeData(1) + qsizetype(row / 2) * plane(1).bytesPerRow + (column / 2) * 2;
                cb = chroma[0];
                cr = chroma[1];
            } else {
                // I420 keeps Cb and Cr in separate planes, one byte per sample at the same offset.
                cb = planeData(1)[qsizetype(row / 2) * plane(1).bytesPerRow + column / 2];
                cr = planeData(2)[qsizetype(row / 2) * plane(2).bytesPerRow + column / 2];
            }
            out[column] = yuvToRgb(luma[column], cb, cr);
        }
    }
    return image;
}

} // namespace kelvo
