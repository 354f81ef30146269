// SPDX-License-Identifier: Apache-2.0
#include "DevServerProgram.h"

#include "TestSupport.h"

#include <QRegularExpression>

namespace kelvo::test {

// Reads only complete lines, so an address line that arrives in two pieces is matched once it is
// whole, and stops at the first address, leaving everything printed after it unread on `program`
// for the caller.
QString startDevServerProgram(QProcess &program, const QString &path, const QStringList &arguments,
                              std::chrono::milliseconds timeout)
{
    program.start(path, arguments);
    static const QRegularExpression addressLine(QStringLiteral("listening on (https?://\\S+)"));
    QString address;
    waitUntil(
        [&] {
            while (address.isEmpty() && program.canReadLine()) {
                const QRegularExpressionMatch match = addressLine.match(QString::fromUtf8(program.readLine()));
                if (match.hasMatch())
                    address = match.captured(1);
            }
            // Also ends the wait as soon as the program has exited, so a program that fails at
            // once returns "" without waiting out the whole timeout.
            return !address.isEmpty() || program.state() == QProcess::NotRunning;
        },
        timeout);
    return address;
}

} // namespace kelvo::test
