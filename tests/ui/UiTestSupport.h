// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace kelvo::test {

// A screen that writes down its life: "load", "willAppear", "didAppear", "willDisappear",
// "didDisappear", each prefixed with its name, into a shared journal.
class JournalScreen : public ViewController {
    Q_OBJECT
public:
    JournalScreen(QString name, QStringList *journal) : m_name(std::move(name)), m_journal(journal) {}

protected:
    void viewDidLoad() override { note(QStringLiteral("load")); }
    void viewWillAppear(bool) override { note(QStringLiteral("willAppear")); }
    void viewDidAppear(bool) override { note(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool) override { note(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool) override { note(QStringLiteral("didDisappear")); }

private:
    void note(const QString &event) { m_journal->append(m_name + QLatin1Char(' ') + event); }

    QString m_name;
    QStringList *m_journal;
};

// Types `text` into `widget` as key presses carrying text, one code point each (what a
// keyboard or an on-screen keypad sends, for any script).
void typeText(QWidget *widget, const QString &text);

// A phone-sized host window with a presentation window attached, shown offscreen.
struct HostWindow {
    HostWindow();
    ~HostWindow();

    std::unique_ptr<QWidget> host;
    ScreenStack *window = nullptr;
};

} // namespace kelvo::test
