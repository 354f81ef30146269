// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/QtCameraSource.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QVideoFrame>
#include <QVideoSink>

namespace kelvo {

QtCameraSource::QtCameraSource(QCameraDevice device) : m_device(std::move(device)) {}

QtCameraSource::~QtCameraSource()
{
    stop();
}

bool QtCameraSource::start(QSize frameSize, FrameHandler handler)
{
    stop();
    {
        std::lock_guard lock(m_handlerMutex);
        m_handler = std::move(handler);
        m_frameSize = frameSize;
    }
    m_camera = std::make_unique<QCamera>(m_device);
    // The format nearest the wanted size, preferring the larger of two equally near.
    QCameraFormat best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QCameraFormat &format : m_device.videoFormats()) {
        const QSize size = format.resolution();
        const qint64 distance =
            qAbs(qint64(size.width()) * size.height() - qint64(frameSize.width()) * frameSize.height());
        if (distance < bestDistance) {
            best = format;
            bestDistance = distance;
        }
    }
    if (!best.isNull())
        m_camera->setCameraFormat(best);
    m_session = std::make_unique<QMediaCaptureSession>();
    m_sink = std::make_unique<QVideoSink>();
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &QtCameraSource::deliver, Qt::DirectConnection);
    // The sink first: a camera joined before its sink can stall after the first frame (Qt 6.4's
    // GStreamer backend).
    m_session->setVideoSink(m_sink.get());
    m_session->setCamera(m_camera.get());
    m_camera->start();
    if (m_camera->error() != QCamera::NoError) {
        m_error = m_camera->errorString();
        stop();
        return false;
    }
    return true;
}

void QtCameraSource::stop()
{
    // The handler goes first: the camera keeps sending frames for a while after its stop(), and
    // none of them may reach the handler once this returns.
    if (m_sink)
        disconnect(m_sink.get(), nullptr, this, nullptr);
    {
        std::lock_guard lock(m_handlerMutex);
        m_handler = nullptr;
    }
    if (m_camera)
        m_camera->stop();
    m_session.reset();
    m_sink.reset();
    m_camera.reset();
}

void QtCameraSource::deliver(const QVideoFrame &frame)
{
    std::lock_guard lock(m_handlerMutex);
    if (!m_handler || !frame.isValid())
        return;
    const qint64 taken = captureClock();
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    if (image.size() != m_frameSize) {
        // Cover the wanted size, then take its middle: the picture keeps its proportions.
        image = image.scaled(m_frameSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        image = image.copy(
            QRect(QPoint((image.width() - m_frameSize.width()) / 2, (image.height() - m_frameSize.height()) / 2),
                  m_frameSize));
    }
    m_handler(image.convertToFormat(QImage::Format_RGB32), taken);
}

} // namespace kelvo
