// SPDX-License-Identifier: Apache-2.0
#include <kelvo/Verification.h>

#include "api/RunEvents.h"
#include "api/RunState.h"
#include "api/network/TransferProgress.h"
#include "flow/register/AuthenticatorRouter.h"
#include "host/HostPresentation.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

namespace kelvo {

namespace {

// Closing a QWindow host's verification window (its title bar, the window manager) is the
// person leaving: the run is cancelled instead of going on in a hidden window with no outcome.
class CloseIsCancel final : public QObject {
public:
    CloseIsCancel(QWidget *window, Verification *verification) : QObject(window), m_verification(verification)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !m_verification || !m_verification->isRunning())
            return QObject::eventFilter(watched, event);
        event->ignore();
        m_verification->cancel();
        return true;
    }

private:
    QPointer<Verification> m_verification;
};

} // namespace

// The delegate the flow reports to, handing each call on to its verification.
class VerificationDelegate final : public AuthenticatorDelegate {
public:
    explicit VerificationDelegate(VerificationPrivate *owner) : owner(owner) {}
    void authenticatorDidSucceed() override;
    void authenticatorDidFail(const Error &error) override;
    void authenticatorDidCancel() override;
    void authenticatorDidRecord(const Event &event) override;

    VerificationPrivate *owner;
};

class VerificationPrivate {
public:
    VerificationPrivate(Verification *q, const Options &options) : q(q), options(options) {}

    bool begin(QWidget *host);
    // The run is over for this object. The settings set in Options stay the run's until its
    // screens have gone (presentRun()).
    void finished();
    void refuse(Error::Code code, const QString &why);
    // Emits now, or once start() has returned when it is still under way: no signal comes
    // inside start(), and what comes later keeps its order.
    void post(std::function<void()> emission);
    void flush();
    // start() is called: its signals wait until the event loop comes back.
    void beginStart();

    Verification *q;
    Options options;
    std::shared_ptr<VerificationDelegate> delegate;
    QPointer<ScreenStack> window;
    std::unique_ptr<QWidget> ownWindow; // the top-level window of a QWindow host's run
    Step step = Step::Registration;
    bool running = false;
    bool deferring = false; // start() is under way, or its signals are yet to come
    std::vector<std::function<void()>> deferred;
    QMetaObject::Connection progress; // TransferProgress, while running
};

void VerificationDelegate::authenticatorDidSucceed()
{
    VerificationPrivate *d = owner;
    d->finished();
    d->post([q = d->q] { emit q->succeeded(); });
}

void VerificationDelegate::authenticatorDidFail(const Error &error)
{
    VerificationPrivate *d = owner;
    d->finished();
    d->post([q = d->q, error] { emit q->failed(error); });
}

void VerificationDelegate::authenticatorDidCancel()
{
    VerificationPrivate *d = owner;
    d->finished();
    d->post([q = d->q] { emit q->cancelled(); });
}

void VerificationDelegate::authenticatorDidRecord(const Event &event)
{
    VerificationPrivate *d = owner;
    if (event.kind() == Event::Kind::Started || event.kind() == Event::Kind::StepEntered) {
        d->step = event.step();
        d->post([q = d->q, event] { emit q->stepChanged(event.step(), event.elapsedMs()); });
    }
    d->post([q = d->q, event] { emit q->event(event); });
}

void VerificationPrivate::refuse(Error::Code code, const QString &why)
{
    post([q = q, error = Error(CustomError(why), code)] { emit q->failed(error); });
}

void VerificationPrivate::post(std::function<void()> emission)
{
    if (deferring)
        deferred.push_back(std::move(emission));
    else
        emission();
}

void VerificationPrivate::beginStart()
{
    deferring = true;
    QMetaObject::invokeMethod(
        q, [this] { flush(); }, Qt::QueuedConnection);
}

void VerificationPrivate::flush()
{
    // An emission may start the next run (whose own signals then wait for its start to return):
    // each is taken off the list before it runs.
    while (!deferred.empty()) {
        const std::function<void()> emission = std::move(deferred.front());
        deferred.erase(deferred.begin());
        emission();
    }
    deferring = false;
}

bool VerificationPrivate::begin(QWidget *host)
{
    if (running || RunState::isShowing()) {
        refuse(Error::Code::AlreadyRunning, QStringLiteral("Another verification is still showing."));
        return false;
    }
    // A delegate of this run only: a late call of an earlier run of this object finds none.
    delegate = std::make_shared<VerificationDelegate>(this);
    ViewController *screen = AuthenticatorRouter::createModule(options, delegate);
    switch (presentRun(screen, host)) {
    case PresentRefusal::none:
        break;
    case PresentRefusal::alreadyRunning:
        delegate.reset();
        refuse(Error::Code::AlreadyRunning, QStringLiteral("Another verification is still showing."));
        return false;
    case PresentRefusal::noScreen:
        delegate.reset();
        refuse(Error::Code::Unknown, QStringLiteral("The verification's screens could not be shown."));
        return false;
    }
    running = true;
    post([q = q] { emit q->runningChanged(true); });
    window = host->window()->findChild<ScreenStack *>(QString(), Qt::FindDirectChildrenOnly);
    if (window) {
        // The host deleted its window, and the run's screens with it: the run is over, and the
        // host hears so, as after cancel().
        QObject::connect(window, &QObject::destroyed, q, [this] {
            if (!running)
                return;
            RunState::end(); // its tokens and configuration go with it
            RunEvents::finish(Event::Kind::Cancelled);
            finished();
            post([q = q] { emit q->cancelled(); });
        });
    }
    progress = QObject::connect(&TransferProgress::sharedInstance(), &TransferProgress::changed, q, [this] {
        const TransferProgress &transfer = TransferProgress::sharedInstance();
        if (running && transfer.isActive())
            emit q->progress(transfer.step(), transfer.sent(), transfer.total());
    });
    return true;
}

void VerificationPrivate::finished()
{
    if (running)
        post([q = q] { emit q->runningChanged(false); });
    running = false;
    delegate.reset();
    QObject::disconnect(progress);
    if (window)
        QObject::disconnect(window, nullptr, q, nullptr);
    window = nullptr;
    if (ownWindow) {
        // The flow's screens are gone; the window goes once this call has returned.
        ownWindow->hide();
        ownWindow.release()->deleteLater();
    }
}

Verification::Verification(const Options &options, QObject *parent)
    : QObject(parent), d(std::make_unique<VerificationPrivate>(this, options))
{
}

Verification::~Verification()
{
    if (!d->running)
        return;
    // Nothing is signalled from here on.
    d->deferring = true;
    // Nothing of this object is told any more. The run ends first: its screens close, and what
    // they still have in flight goes with them. Only once the last of them is deleted are the
    // run's settings (the pins and authorities set in code) let go (presentRun()): until then
    // they still guard whatever the run sends. A QWindow host's window of our own goes then too.
    ScreenStack *window = d->window;
    ViewController *root = window ? window->rootViewController() : nullptr;
    ViewController *first = root ? root->presentedViewController() : nullptr;
    ViewController *top = window ? window->topViewController() : nullptr;
    if (!first || !top) {
        d->finished();
        return;
    }
    const QPointer<QWidget> own = d->ownWindow.release();
    // The first screen deletes the others, its children, before this last child of it.
    auto *lastToGo = new QObject(first);
    QObject::connect(lastToGo, &QObject::destroyed, [own] {
        if (own)
            own->deleteLater();
    });
    d->finished();
    if (own)
        own->hide();
    dismissWholeStack(top);
}

bool Verification::start(QWidget *host)
{
    d->beginStart();
    if (!host) {
        d->refuse(Error::Code::Unknown, QStringLiteral("No host window to show the verification over."));
        return false;
    }
    return d->begin(host);
}

bool Verification::start(QWindow *host)
{
    d->beginStart();
    if (!host) {
        d->refuse(Error::Code::Unknown, QStringLiteral("No host window to show the verification over."));
        return false;
    }
    if (d->running || RunState::isShowing()) {
        d->refuse(Error::Code::AlreadyRunning, QStringLiteral("Another verification is still showing."));
        return false;
    }
    // A top-level window of the SDK's own, over the host's and modal to it.
    auto window = std::make_unique<QWidget>(nullptr, Qt::Dialog);
    window->setObjectName(QStringLiteral("kelvoVerificationWindow"));
    window->setWindowModality(Qt::WindowModal);
    window->setGeometry(host->geometry());
    window->winId();
    window->windowHandle()->setTransientParent(host);
    window->show();
    QWidget *surface = window.get();
    new CloseIsCancel(surface, this);
    d->ownWindow = std::move(window);
    if (!d->begin(surface)) {
        d->ownWindow.reset();
        return false;
    }
    return true;
}

void Verification::cancel()
{
    if (!d->running)
        return;
    ScreenStack *window = d->window;
    ViewController *top = window ? window->topViewController() : nullptr;
    const std::shared_ptr<VerificationDelegate> delegate = d->delegate;
    if (!top) {
        RunEvents::finish(Event::Kind::Cancelled);
        d->finished();
        d->post([this] { emit cancelled(); });
        return;
    }
    dismissWholeStack(top, [delegate] {
        if (!delegate)
            return;
        RunEvents::finish(Event::Kind::Cancelled);
        delegate->authenticatorDidCancel();
    });
}

bool Verification::isRunning() const
{
    return d->running;
}

Step Verification::step() const
{
    return d->step;
}

} // namespace kelvo
