// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QVariantMap>

#include <optional>

namespace kelvo {

// One frame's pixels in memory, one or more planes (packed RGB formats have one plane; YUV
// formats have a luma plane and one or two chroma planes), plus attachments: named values such
// as the camera's intrinsic matrix that travel with the frame.
class PixelBuffer {
public:
    enum class Format {
        BGRA32, // one plane, 4 bytes per pixel (B, G, R, A)
        Gray8,  // one plane, 1 byte per pixel
        NV12,   // luma plane, then one plane of interleaved Cb/Cr at half resolution
        I420,   // luma plane, then Cb and Cr planes at half resolution
    };

    struct Plane {
        QByteArray bytes;
        int width = 0;       // in samples
        int height = 0;      // in rows
        int bytesPerRow = 0; // stride, at least width × bytes per sample
    };

    // Attachment key of the camera's intrinsic matrix (a 3 × 3 matrix as a list of 9 numbers).
    static constexpr const char *cameraIntrinsicMatrixKey = "CameraIntrinsicMatrix";

    PixelBuffer() = default;
    // Zero-filled planes; an empty buffer (isNull) when the size is not positive.
    PixelBuffer(int width, int height, Format format);
    static PixelBuffer fromImage(const QImage &image);

    bool isNull() const { return m_planes.isEmpty(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    Format pixelFormat() const { return m_format; }

    qsizetype planeCount() const { return m_planes.size(); }
    const Plane &plane(qsizetype index) const { return m_planes.at(index); }
    uchar *planeData(qsizetype index) { return reinterpret_cast<uchar *>(m_planes[index].bytes.data()); }
    const uchar *planeData(qsizetype index) const
    {
        return reinterpret_cast<const uchar *>(m_planes.at(index).bytes.constData());
    }

    // Propagatable attachments are carried over to copies; the others stay with this buffer.
    QVariant attachment(const QString &key) const;
    void setAttachment(const QString &key, const QVariant &value, bool propagate = true);
    QVariantMap attachments() const;
    QVariantMap propagatableAttachments() const { return m_propagated; }

    // A copy that shares no memory with this buffer: every plane, with its stride, and the
    // propagatable attachments. Nothing when this buffer is empty.
    std::optional<PixelBuffer> deepCopy() const;

    // The frame as an image (RGB32 for colour formats, Grayscale8 for Gray8); null when empty.
    QImage toImage() const;

private:
    int m_width = 0;
    int m_height = 0;
    Format m_format = Format::BGRA32;
    QList<Plane> m_planes;
    QVariantMap m_propagated;
    QVariantMap m_local;
};

} // namespace kelvo
