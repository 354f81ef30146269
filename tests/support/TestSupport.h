// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace kelvo::test {

// Runs the event loop until `done` holds or the time runs out; returns whether it held.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the event loop for about this long.
void spin(std::chrono::milliseconds duration);

// The folder of the project's shared test data (face-portrait.png, ...).
QString testDataPath(const QString &fileName);

// Points the persistent settings at a fresh file for as long as it lives.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    QString path() const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace kelvo::test
