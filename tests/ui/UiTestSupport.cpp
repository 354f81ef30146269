// SPDX-License-Identifier: Apache-2.0
#include "UiTestSupport.h"

#include "ui/presentation/ScreenStack.h"

#include <QApplication>
#include <QKeyEvent>

namespace kelvo::test {

void typeText(QWidget *widget, const QString &text)
{
    // toUcs4() joins each surrogate pair into one code point, so a character outside the Basic
    // Multilingual Plane goes out as one press and release whose text holds both halves.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &release);
    }
}

HostWindow::HostWindow() : host(std::make_unique<QWidget>())
{
    // 390 by 844 gives the host a phone's portrait size before ScreenStack::attach() returns the
    // window the tests drive.
    host->resize(390, 844);
    window = ScreenStack::attach(host.get());
    host->show();
}

HostWindow::~HostWindow() = default;

} // namespace kelvo::test
