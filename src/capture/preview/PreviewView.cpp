// SPDX-License-Identifier: Apache-2.0
#include "capture/preview/PreviewView.h"

#include <QResizeEvent>

namespace kelvo {

PreviewView::PreviewView(QWidget *parent) : QWidget(parent), m_layer(new VideoPreviewLayer(this))
{
    m_layer->setObjectName(QStringLiteral("videoPreviewLayer"));
    // The layer starts at the view's current size, and resizeEvent keeps it filling the view
    // afterwards.
    m_layer->setGeometry(rect());
}

VideoPreviewLayer *PreviewView::videoPreviewLayer()
{
    // Gravity is reset to aspect-fill on every call, so setSession, which goes through here,
    // reapplies it too.
    m_layer->setVideoGravity(VideoGravity::resizeAspectFill);
    return m_layer;
}

std::shared_ptr<CaptureSession> PreviewView::session() const
{
    return m_layer->session();
}

void PreviewView::setSession(std::shared_ptr<CaptureSession> session)
{
    videoPreviewLayer()->setSession(std::move(session));
}

void PreviewView::addSublayer(VideoPreviewLayer *layer)
{
    // Null and the view's own layer are ignored; raise then stacks the added layer above its
    // siblings, including the own layer.
    if (!layer || layer == m_layer)
        return;
    if (layer->parentWidget() != this)
        layer->setParent(this);
    layer->raise();
    layer->show();
}

void PreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the own layer is refitted here; added layers keep the geometry their caller gave them.
    m_layer->setGeometry(rect());
}

} // namespace kelvo
