// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

namespace kelvo::test {

// Starts the development server program at `path` with `arguments` and waits for the line that
// gives its address ("listening on http://127.0.0.1:port", https with a certificate). Returns
// the address, or "" when the program ended or printed none in time; what it printed stays
// readable on `program` for the test's message.
QString startDevServerProgram(QProcess &program, const QString &path, const QStringList &arguments,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace kelvo::test
