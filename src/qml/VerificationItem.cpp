// SPDX-License-Identifier: Apache-2.0
#include "VerificationItem.h"

#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>

namespace kelvo::qml {

// Each start() replaces the previous run's Verification unless that run is still going, so
// properties changed during a run take effect only on the next start().
VerificationItem::VerificationItem(QObject *parent) : QObject(parent) {}

VerificationItem::~VerificationItem() = default;

void VerificationItem::setServerUrl(const QString &url)
{
    // Writing an unchanged value emits no notification, so QML bindings that assign the same
    // string again cause no signal.
    if (url == m_serverUrl)
        return;
    m_serverUrl = url;
    emit serverUrlChanged();
}

void VerificationItem::setNationalCode(const QString &code)
{
    if (code == m_nationalCode)
        return;
    m_nationalCode = code;
    emit nationalCodeChanged();
}

void VerificationItem::setSerialCode(const QString &code)
{
    if (code == m_serialCode)
        return;
    m_serialCode = code;
    emit serialCodeChanged();
}

bool VerificationItem::isRunning() const
{
    // m_verification is a QPointer: before the first start(), or once that object has been
    // deleted, it is null and this reports not running.
    return m_verification && m_verification->isRunning();
}

Step VerificationItem::step() const
{
    // With no verification yet, the step reads as Registration.
    return m_verification ? m_verification->step() : Step::Registration;
}

QString VerificationItem::stepName() const
{
    // valueToKey returns null for a value the enumeration lacks, and that becomes an empty string
    // here.
    return QString::fromLatin1(QMetaEnum::fromType<Step>().valueToKey(int(step())));
}

bool VerificationItem::start(QWindow *window)
{
    // A running verification is reused: start() is forwarded to it rather than to a new one.
    // Otherwise the old one is released with deleteLater, so signals it has already queued still
    // reach QML before it goes.
    if (!m_verification || !m_verification->isRunning()) {
        // A verification of its own for each run, with the properties as they are now. The last
        // one goes once what it still has to say has been said.
        if (m_verification)
            m_verification->deleteLater();
        // The options are built from the properties as they are at this moment, and the item is
        // the parent, so the verification is deleted with it.
        m_verification = new Verification(Options(m_serverUrl, UserInfo{m_nationalCode, m_serialCode}), this);
        Verification *verification = m_verification;
        connect(verification, &Verification::runningChanged, this, &VerificationItem::runningChanged);
        connect(verification, &Verification::stepChanged, this, &VerificationItem::stepChanged);
        connect(verification, &Verification::succeeded, this, &VerificationItem::succeeded);
        connect(verification, &Verification::failed, this, &VerificationItem::failed);
        connect(verification, &Verification::cancelled, this, &VerificationItem::cancelled);
        connect(verification, &Verification::event, this, &VerificationItem::event);
        connect(verification, &Verification::progress, this, &VerificationItem::progress);
        // The new verification's step replaces the old one's, so bindings on step and stepName
        // must read it again.
        emit stepChanged();
    }
    // An explicit window wins; otherwise ownWindow() is used, which is null when this object sits
    // under neither a window nor an item.
    return m_verification->start(window ? window : ownWindow());
}

void VerificationItem::cancel()
{
    if (m_verification)
        m_verification->cancel();
}

QWindow *VerificationItem::ownWindow() const
{
    // Declared in a Window, or in an item of one.
    for (QObject *object = parent(); object; object = object->parent()) {
        // The nearest ancestor decides. An item ends the search with its own window, even when
        // that item is not yet in a scene and its window is null.
        if (auto *window = qobject_cast<QWindow *>(object))
            return window;
        if (auto *item = qobject_cast<QQuickItem *>(object))
            return item->window();
    }
    // No ancestor is a window or an item.
    return nullptr;
}

} // namespace kelvo::qml
