// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DevServer.h"
#include "RecordingDelegate.h"
#include "SdkStateGuard.h"
#include "TestSupport.h"

#include <kelvo/Kelvo.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

// Texts in failure messages as text, not as arrays of code units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kelvo::test {

using namespace std::chrono_literals;

// One development server for the whole test program, listening on a free loopback port.
devserver::DevServer &flowServer();

// A host application with one window and a run of the SDK presented over it, against the
// in-process server. Each test starts with the server's defaults, empty settings, no stored
// configuration or tokens, and the real network answer.
class FlowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    devserver::DevServer &server() { return flowServer(); }

    // A valid national code (check digit 9) and a serial.
    static UserInfo validUser();
    // Starts a run the way a host does: createModule() and present() over the host window.
    void start(const UserInfo &userInfo = validUser());

    // The visible widget called `name` that a user could touch: the one under its own centre in
    // the host window (not covered by another screen), and not sliding. Waits for it; nullptr
    // when there is none in time.
    QWidget *waitForWidget(const QString &name, std::chrono::milliseconds timeout = 10s);
    template <typename T>
    T *waitFor(const QString &name, std::chrono::milliseconds timeout = 10s)
    {
        return qobject_cast<T *>(waitForWidget(name, timeout));
    }
    // Waits for the named button as above, then clicks it with the mouse; false when it never
    // became touchable.
    bool click(const QString &name, std::chrono::milliseconds timeout = 10s);

    // Whether the SDK shows any screen over the host window.
    bool screensShowing() const;
    // The type of the SDK's screen on top ("AuthenticatorVC", ...; "" when none is showing).
    QString topScreenType() const;
    // The text of the label called `name` that the user sees, not covered by another screen
    // ("" when there is none).
    QString textOf(const QString &name);

    // Waits for the first delegate call, then for `quiet` longer so that a second one would show.
    void waitForExit(std::chrono::milliseconds quiet = 1500ms);
    // Expects exactly one delegate call, made on the main thread after the screens had gone.
    void expectOneExit(const QString &operation, const QString &errorText = QString());

    // Registers through the screen and waits for the signature screen.
    void registerAndReachSignature();
    // Signs in as a registration leaves a run, without its screen: the server's tokens and its
    // served configuration stored, and the delegate listening, so that a later screen of the flow
    // can be shown on its own.
    void signIn();
    // Signs in as above, then shows the screen of `Router`'s module over the host, as a later
    // screen of the flow; false when it could not be presented.
    template <typename Router>
    bool showSignedIn()
    {
        signIn();
        return present(Router::createModule(), host.get());
    }

    SdkStateGuard state; // no configuration, tokens or stored settings before and after
    std::unique_ptr<QWidget> host;
    std::shared_ptr<RecordingDelegate> delegate;
};

// What of `widget` shows in `window`: its rectangle cut by each parent's, in the window's coordinates.
QRect shownIn(const QWidget *window, const QWidget *widget);
// What of the recorder's oval and hint falls outside the part of the preview that shows in
// `window` (nothing when both show whole).
QString guideClipping(const QWidget *window);

} // namespace kelvo::test
