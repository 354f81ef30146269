// SPDX-License-Identifier: Apache-2.0
#include "ScreenWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace kelvo::demo {

namespace {

// The root widgets of the SDK's screens and panels carry their type's name.
const QStringList &screenNames()
{
    static const QStringList names = {
        QStringLiteral("AuthenticatorVC"), QStringLiteral("SignatureVC"), QStringLiteral("PhotoCapture"),
        QStringLiteral("RecorderGuideVC"), QStringLiteral("RecorderVC"),  QStringLiteral("LivenessVC"),
        QStringLiteral("IdentifyVC"),      QStringLiteral("AlertVC"),     QStringLiteral("OutOfServiceVC"),
        QStringLiteral("MeidaUploading"),
    };
    return names;
}

// Depth first in stacking order: a child is drawn above its parent and a later sibling above an
// earlier one, so the last visible screen met is the one on top.
void visit(QWidget *widget, QWidget **top)
{
    if (!widget->isVisible())
        return;
    if (screenNames().contains(widget->objectName()))
        *top = widget;
    for (QObject *child : widget->children()) {
        auto *childWidget = qobject_cast<QWidget *>(child);
        if (childWidget && !childWidget->isWindow())
            visit(childWidget, top);
    }
}

bool isSecondaryWindow(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return type == Qt::Dialog || type == Qt::Popup || type == Qt::Tool || window->isModal();
}

QString shownText(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        const QString text = label->text().simplified();
        if (label->isVisible() && !text.isEmpty())
            texts.append(text);
    }
    return texts.join(QStringLiteral(" | "));
}

} // namespace

ScreenWatcher::ScreenWatcher(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &ScreenWatcher::poll);
}

void ScreenWatcher::start()
{
    m_clock.start();
    m_current = Screen();
    m_currentSince = 0;
    qApp->installEventFilter(this);
    m_timer.start();
}

void ScreenWatcher::stop()
{
    m_timer.stop();
    qApp->removeEventFilter(this);
}

bool ScreenWatcher::setScreenshotFolder(const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    m_screenshotFolder = folder;
    return true;
}

Screen ScreenWatcher::find()
{
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            windows.append(window);
    }
    // A separate dialog window (a picker, say) stands above the main windows.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QWidget *a, const QWidget *b) { return !isSecondaryWindow(a) && isSecondaryWindow(b); });
    QWidget *top = nullptr;
    for (QWidget *window : windows)
        visit(window, &top);

    Screen screen;
    if (!top)
        return screen;
    screen.root = top;
    screen.name = top->objectName();
    // A panel laid over a screen is named with it: "RecorderVC MeidaUploading".
    for (QWidget *parent = top->parentWidget(); parent; parent = parent->parentWidget()) {
        if (screenNames().contains(parent->objectName())) {
            screen.name = parent->objectName() + QLatin1Char(' ') + screen.name;
            break;
        }
    }
    for (QAbstractButton *button : top->findChildren<QAbstractButton *>(QStringLiteral("dialogBtn"))) {
        if (!button->isVisible())
            continue;
        QWidget *dialog = button;
        while (dialog->parentWidget() && dialog->parentWidget() != top)
            dialog = dialog->parentWidget();
        screen.dialog = dialog;
    }
    if (screen.dialog) {
        screen.name += QStringLiteral(" dialog");
        screen.text = shownText(screen.dialog);
    } else if (screen.name == QLatin1String("AlertVC") || screen.name == QLatin1String("OutOfServiceVC")) {
        screen.text = shownText(top);
    }
    return screen;
}

bool ScreenWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // A screen can be on top for less than a poll (a registration on loopback is that quick):
    // a screen, panel or dialog shown or hidden is looked at as soon as the code showing it
    // has finished stacking its screens.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        const QString name = watched->objectName();
        if (!m_pollQueued && watched->isWidgetType()
            && (screenNames().contains(name) || name == QLatin1String("dialogBtn"))) {
            m_pollQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_pollQueued = false;
                poll();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenWatcher::poll()
{
    if (!m_clock.isValid())
        return;
    Screen seen = find();
    if (seen.root == m_current.root && seen.dialog == m_current.dialog)
        return;
    m_current = seen;
    m_current.serial = ++m_serial;
    m_currentSince = m_clock.elapsed();
    emit screenChanged(m_current);
    // The picture is taken once the screen has finished sliding in.
    if (!m_screenshotFolder.isEmpty() && !m_current.isEmpty()) {
        const int serial = m_current.serial;
        QTimer::singleShot(screenshotDelay, this, [this, serial] { saveScreenshot(serial); });
    }
}

void ScreenWatcher::saveScreenshot(int serial)
{
    // Gone already: the next screen has its own picture.
    if (m_current.serial != serial || !m_current.root)
        return;
    QWidget *window = m_current.root->window();
    // The window system's own pixels where there is one (what a person sees), else the
    // widgets drawn anew.
    QPixmap picture;
    if (QScreen *screen = window->screen())
        picture = screen->grabWindow(window->winId());
    if (picture.isNull())
        picture = window->grab();
    QString name = m_current.name;
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString fileName =
        QDir(m_screenshotFolder)
            .filePath(QStringLiteral("%1-%2.png").arg(++m_screenshots, 2, 10, QLatin1Char('0')).arg(name));
    if (picture.save(fileName))
        emit screenshotSaved(fileName);
}

} // namespace kelvo::demo
