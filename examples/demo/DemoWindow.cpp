// SPDX-License-Identifier: Apache-2.0
#include "DemoWindow.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelvo::demo {

namespace {

// A national code whose check digit is right, and a card serial.
constexpr auto sampleNationalCode = "0013542419";
constexpr auto sampleSerial = "9K12345678";

// Returns the widget it was given, so a new widget can be made, named and stored in one
// expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// A failed outcome adds the cause only when causeText is not empty; for example errorText
// "timeout" and errorCode "network" with no cause give "failed: timeout (code network)".
// Kind::none, and any kind the switch does not list, falls through to "no outcome".
QString Outcome::describe() const
{
    switch (kind) {
    case Kind::succeeded:
        return QStringLiteral("succeeded");
    case Kind::failed:
        return causeText.isEmpty()
                   ? QStringLiteral("failed: %1 (code %2)").arg(errorText, errorCode)
                   : QStringLiteral("failed: %1 (code %2, cause: %3)").arg(errorText, errorCode, causeText);
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    case Kind::none:
        break;
    }
    return QStringLiteral("no outcome");
}

// The host's side of the SDK's delegate. The SDK holds it weakly; the window keeps it for the
// run, and a delegate of an earlier run whose window has gone reports nothing.
class DemoWindow::Delegate final : public AuthenticatorDelegate {
public:
    explicit Delegate(DemoWindow *window) : m_window(window) {}

    void authenticatorDidSucceed() override { report({Outcome::Kind::succeeded, {}, {}, {}}); }
    void authenticatorDidFail(const Error &error) override
    {
        const Error *cause = error.cause();
        // With no cause the third field is an empty string, which makes describe() pick its
        // shorter form.
        report({Outcome::Kind::failed, error.message(), codeName(error.code()), cause ? cause->message() : QString()});
    }
    void authenticatorDidCancel() override { report({Outcome::Kind::cancelled, {}, {}, {}}); }

private:
    // The QPointer turns null once the window is destroyed, and the outcome is then dropped.
    void report(const Outcome &outcome)
    {
        if (m_window)
            m_window->finish(outcome);
    }

    QPointer<DemoWindow> m_window;
};

DemoWindow::DemoWindow(QWidget *parent) : QWidget(parent)
{
    named(this, "DemoWindow");
    setWindowTitle(QStringLiteral("Kelvo demo"));
    // The SDK's screens are laid out for a phone held upright.
    resize(420, 760);

    m_nationalCode = named(new QLineEdit(QString::fromLatin1(sampleNationalCode)), "nationalCodeField");
    m_serial = named(new QLineEdit(QString::fromLatin1(sampleSerial)), "serialField");
    m_server = named(new QLineEdit, "serverField");
    m_run = named(new QPushButton(QStringLiteral("Start verification")), "runBtn");
    m_outcome = named(new QLabel, "outcomeLbl");
    m_outcome->setWordWrap(true);
    m_outcome->setTextFormat(Qt::PlainText); // the outcome carries the server's words
    // The table starts with no rows; closeStep() adds one row for each screen that has ended.
    m_stepTable = named(new QTableWidget(0, 2), "stepTable");
    m_stepTable->setHorizontalHeaderLabels({QStringLiteral("Screen"), QStringLiteral("Seconds")});
    m_stepTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_stepTable->verticalHeader()->hide();
    m_stepTable->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("National code"), m_nationalCode);
    form->addRow(QStringLiteral("Card serial"), m_serial);
    form->addRow(QStringLiteral("Server"), m_server);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_run);
    layout->addWidget(m_outcome);
    layout->addWidget(m_stepTable, 1);

    // startRun()'s result is dropped here; a click during a run does nothing because the button is
    // disabled until finish().
    connect(m_run, &QPushButton::clicked, this, [this] { startRun(); });
    connect(&m_watcher, &ScreenWatcher::screenChanged, this, &DemoWindow::screenChanged);
}

DemoWindow::~DemoWindow() = default;

void DemoWindow::setServer(const QString &url)
{
    m_server->setText(url);
}

void DemoWindow::setIdentity(const QString &nationalCode, const QString &serial)
{
    // An empty argument keeps the field's current text, which is the sample value until it is set.
    if (!nationalCode.isEmpty())
        m_nationalCode->setText(nationalCode);
    if (!serial.isEmpty())
        m_serial->setText(serial);
}

bool DemoWindow::startRun()
{
    if (m_running)
        return false;
    // Each run makes a new delegate, and the window keeps it in m_delegate. A delegate from an
    // earlier run can still call in, but finish() ignores it unless a run is in progress.
    m_delegate = std::make_shared<Delegate>(this);
    auto *screen = AuthenticatorRouter::createModule(m_server->text().trimmed(),
                                                     UserInfo{m_nationalCode->text(), m_serial->text()}, m_delegate);
    m_steps.clear();
    m_stepScreen.clear();
    m_stepTable->setRowCount(0);
    m_outcome->clear();
    // The first screen appears inside present().
    m_running = true;
    m_watcher.start();
    // If present() fails, the run state is undone so the next click can start a new run.
    if (!present(screen, this)) {
        m_running = false;
        m_watcher.stop();
        m_outcome->setText(QStringLiteral("The SDK's screens could not be shown."));
        return false;
    }
    m_run->setEnabled(false);
    return true;
}

void DemoWindow::screenChanged(const Screen &screen)
{
    // Screen changes outside a run are ignored, so no step is timed before startRun() or after
    // finish().
    if (!m_running)
        return;
    closeStep();
    m_stepScreen = screen.name;
    m_stepStart = m_watcher.elapsed();
}

void DemoWindow::closeStep()
{
    // An empty screen name means no step is open: either no screen has been shown yet or the last
    // step was already closed.
    if (m_stepScreen.isEmpty())
        return;
    const Step step{m_stepScreen, m_watcher.elapsed() - m_stepStart};
    m_steps.append(step);
    const int row = m_stepTable->rowCount();
    m_stepTable->insertRow(row);
    m_stepTable->setItem(row, 0, new QTableWidgetItem(step.screen));
    // The milliseconds are shown as seconds with one decimal, for example 2345 becomes "2.3".
    m_stepTable->setItem(row, 1, new QTableWidgetItem(QString::number(step.milliseconds / 1000.0, 'f', 1)));
    m_stepScreen.clear();
}

void DemoWindow::finish(const Outcome &outcome)
{
    // Only the first outcome of a run is handled, because this clears m_running.
    if (!m_running)
        return;
    // The last screen's step is closed before the watcher stops, so its time is still read from a
    // running clock.
    closeStep();
    m_running = false;
    m_runTime = m_watcher.elapsed();
    m_watcher.stop();
    m_run->setEnabled(true);
    // For example, a success after 12345 ms reads "Verification succeeded (12.3 s)".
    m_outcome->setText(QStringLiteral("Verification %1 (%2 s)")
                           .arg(outcome.describe())
                           .arg(QString::number(m_runTime / 1000.0, 'f', 1)));
    emit runFinished(outcome);
}

} // namespace kelvo::demo
