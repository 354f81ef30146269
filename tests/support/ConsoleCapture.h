// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QStringList>

#include <chrono>

namespace kelvo::test {

// Collects the console lines of one logging category while it lives: by default the SDK's
// "kelvo", or for example the development server's "kelvo.devserver". The category is heard
// even where the host or the environment silenced it (QT_LOGGING_RULES). An empty category
// collects every line of every category that the rules let through (Qt's own included).
// The lines still reach the handler that was there before. Lines may come from any thread.
// Captures may nest; each one sees the lines written during its own life.
class ConsoleCapture {
public:
    explicit ConsoleCapture(QByteArray category = QByteArrayLiteral("kelvo"));
    ~ConsoleCapture();

    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    QStringList lines() const;
    // Whether some line contains `text`.
    bool contains(const QString &text) const;
    // Runs the event loop until some line contains `text` or the time runs out.
    bool waitFor(const QString &text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void clear();

private:
    friend struct ConsoleCaptures;

    QByteArray m_category;
    QStringList m_lines;
};

} // namespace kelvo::test
