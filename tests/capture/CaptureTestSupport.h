// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/encode/FileOutputRecordingDelegate.h"
#include "capture/encode/MovieFileOutput.h"
#include "core/MainQueue.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <optional>

namespace kelvo::test {

// A recorder screen's stand-in: remembers every finished recording and where it was delivered.
class FinishedRecordings : public QObject, public FileOutputRecordingDelegate {
    Q_OBJECT
public:
    struct Call {
        bool hadOutput = false;
        QUrl url;
        std::optional<Error> error;
        bool onMainThread = false;
    };
    QList<Call> calls;

    void fileOutput(MovieFileOutput *output, const QUrl &didFinishRecordingTo, const QList<CaptureConnection *> &,
                    const std::optional<Error> &error) override
    {
        calls.append({output != nullptr, didFinishRecordingTo, error, MainQueue::isMainThread()});
    }
};

// Sets an environment variable for as long as it lives, then puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace kelvo::test
