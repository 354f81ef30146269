/*
 * Shows a capture session's frames in a widget. A shared preview sink is registered with the
 * session and receives its frames; a timer polls the sink about thirty times a second and asks for
 * a repaint only when the sink's frame number has changed; paintEvent scales the last frame by the
 * video gravity. setSession moves the sink from one session to another and starts or stops the
 * polling, and the destructor takes the sink off the session.
 */
#include "capture/VideoPreviewLayer.h"

#include "capture/CaptureSession.h"

#include <QPainter>

namespace kelvo {

VideoPreviewLayer::VideoPreviewLayer(QWidget *parent) : QWidget(parent), m_sink(std::make_shared<PreviewSink>())
{
    setObjectName(QStringLiteral("previewLayer"));
    // paintEvent fills the whole widget black first, so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_sink->connection.setVideoOrientation(VideoOrientation::portrait);
    // 33 ms, from integer division.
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
    if (session == m_session)
        return;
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
    update();
}

CaptureConnection *VideoPreviewLayer::connection() const
{
    return &m_sink->connection;
}

void VideoPreviewLayer::pickUpFrame()
{
    quint64 number = 0;
    QImage frame = m_sink->frame(&number);
    // An unchanged number means there is no new frame since the last poll.
    if (number == m_frameNumber || frame.isNull())
        return;
    m_frameNumber = number;
    m_frame = std::move(frame);
    ++m_shownFrames;
    // A hidden widget still takes up and counts frames but does not repaint.
    if (isVisible())
        update();
}

void VideoPreviewLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    const QSizeF frameSize = m_frame.size();
    const QRectF bounds = rect();
    QRectF target = bounds;
    QRectF source(QPointF(0, 0), frameSize);
    switch (m_videoGravity) {
    case VideoGravity::resize:
        break;
    case VideoGravity::resizeAspect: {
        // For example, a 640×480 frame in a 400×800 view is drawn at 400×300, centred vertically.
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
