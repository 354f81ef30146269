// SPDX-License-Identifier: Apache-2.0
#include "capture/preview/VideoPreviewLayer.h"

#include "capture/camera/CaptureSession.h"

#include <QPainter>

namespace kelvo {

VideoPreviewLayer::VideoPreviewLayer(QWidget *parent) : QWidget(parent), m_sink(std::make_shared<PreviewSink>())
{
    setObjectName(QStringLiteral("previewLayer"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The sink's connection is set to portrait once, when the layer is built.
    m_sink->connection.setVideoOrientation(VideoOrientation::portrait);
    // 1000 / 30 is 33 ms in integer division, about 30 polls a second; the timer runs only while a
    // session is set.
    m_refresh.setInterval(1000 / 30);
    connect(&m_refresh, &QTimer::timeout, this, &VideoPreviewLayer::pickUpFrame);
}

VideoPreviewLayer::~VideoPreviewLayer()
{
    if (m_session)
        m_session->removePreview(m_sink);
}

void VideoPreviewLayer::setSession(std::shared_ptr<CaptureSession> session)
{
    // Returning early on the same session keeps the sink from being added to it twice.
    if (session == m_session)
        return;
    // The sink leaves the old session before it joins the new one, so at most one session feeds
    // this layer.
    if (m_session)
        m_session->removePreview(m_sink);
    m_session = std::move(session);
    if (m_session) {
        m_session->addPreview(m_sink);
        m_refresh.start();
    } else {
        m_refresh.stop();
    }
}

void VideoPreviewLayer::setVideoGravity(VideoGravity gravity)
{
    m_videoGravity = gravity;
    updateTarget();
    update();
}

void VideoPreviewLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateTarget();
}

void VideoPreviewLayer::updateTarget()
{
    // Stretching is rare and cheap to leave to the painter; the two aspect modes are prepared
    // off the GUI thread at the size they are shown.
    const QSize pixels = m_videoGravity == VideoGravity::resize ? QSize() : size() * devicePixelRatioF();
    m_sink->setTarget(pixels, m_videoGravity == VideoGravity::resizeAspectFill);
}

CaptureConnection *VideoPreviewLayer::connection() const
{
    return &m_sink->connection;
}

void VideoPreviewLayer::pickUpFrame()
{
    quint64 number = 0;
    QImage frame = m_sink->frame(&number);
    // An unchanged frame number means the same frame, so nothing is repainted; a null frame leaves
    // the last one shown.
    if (number == m_frameNumber || frame.isNull())
        return;
    m_frameNumber = number;
    m_frame = std::move(frame);
    ++m_shownFrames;
    if (isVisible())
        update();
}

void VideoPreviewLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRectF bounds = rect();
    // A frame the frame thread prepared for this size is only copied to the screen.
    const QSizeF shown = QSizeF(m_frame.size()) / devicePixelRatioF();
    // Fill counts as prepared when both sides match the view within a pixel. Aspect counts when
    // one side matches and neither overflows, e.g. a 400x225 frame in a 400x300 view, centred with
    // 37.5-pixel bars.
    const bool touches = qAbs(shown.width() - bounds.width()) < 1 || qAbs(shown.height() - bounds.height()) < 1;
    const bool inside = shown.width() < bounds.width() + 1 && shown.height() < bounds.height() + 1;
    const bool prepared = m_videoGravity == VideoGravity::resizeAspectFill
                              ? qAbs(shown.width() - bounds.width()) < 1 && qAbs(shown.height() - bounds.height()) < 1
                              : m_videoGravity == VideoGravity::resizeAspect && touches && inside;
    // Only a prepared fill frame covers the whole view; every other case needs the black behind
    // it.
    if (m_videoGravity != VideoGravity::resizeAspectFill || !prepared)
        painter.fillRect(rect(), Qt::black); // bars beside the picture
    if (prepared) {
        painter.drawImage(QRectF(bounds.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), m_frame);
        return;
    }
    const QSizeF frameSize = m_frame.size();
    QRectF target = bounds;
    QRectF source(QPointF(0, 0), frameSize);
    switch (m_videoGravity) {
    case VideoGravity::resize:
        break;
    case VideoGravity::resizeAspect: {
        const QSizeF fitted = frameSize.scaled(bounds.size(), Qt::KeepAspectRatio);
        target = QRectF(bounds.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        break;
    }
    case VideoGravity::resizeAspectFill: {
        // The part of the frame with the view's proportions, from its middle.
        const QSizeF visible = bounds.size().scaled(frameSize, Qt::KeepAspectRatio);
        source = QRectF(QPointF((frameSize.width() - visible.width()) / 2, (frameSize.height() - visible.height()) / 2),
                        visible);
        break;
    }
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame, source);
}

} // namespace kelvo
