// SPDX-License-Identifier: Apache-2.0
#include "EmbeddedServer.h"

#include "DevServer.h"

#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

namespace kelvo::demo {

namespace {

class ThreadedServer final : public EmbeddedServer {
public:
    ~ThreadedServer() override
    {
        if (m_thread.isRunning()) {
            m_thread.quit();
            m_thread.wait();
        }
    }

    bool start(const QString &mode, const QStringList &scenarios, QString *error)
    {
        // The server is built, configured and run on its own thread, and deleted there when the
        // thread's event loop ends.
        QObject::connect(&m_thread, &QThread::started, [this, mode, scenarios] {
            auto *server = new devserver::DevServer;
            m_server = server;
            QObject::connect(
                &m_thread, &QThread::finished, server, [server] { delete server; }, Qt::DirectConnection);
            QString problem;
            if (!mode.isEmpty())
                server->settings().config.insert(QStringLiteral("recordingMode"), mode);
            for (const QString &scenario : scenarios) {
                if (problem.isEmpty() && !server->settings().applyScenario(scenario, &problem))
                    break;
            }
            if (problem.isEmpty() && !server->listen())
                problem = QStringLiteral("the development server cannot listen on 127.0.0.1");
            // A demo that runs person after person (--runs) keeps only what the run under way
            // needs: its last clips (each holds every frame it was sent; the judge reads the
            // newest of its session), sessions and request bodies. Otherwise the server's memory
            // would grow by megabytes a run, in the demo's own process.
            server->settings().maxLogEntries = 2;
            server->settings().maxSessions = 2;
            server->settings().maxLoggedBodyBytes = 64 * 1024;
            QMutexLocker lock(&m_mutex);
            m_baseUrl = problem.isEmpty() ? server->baseUrl() : QString();
            m_error = problem;
            m_ready = true;
            m_readyChanged.wakeAll();
        });
        m_thread.setObjectName(QStringLiteral("kelvo-devserver"));
        m_thread.start();

        QMutexLocker lock(&m_mutex);
        while (!m_ready)
            m_readyChanged.wait(&m_mutex);
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return false;
        }
        return true;
    }

    QString baseUrl() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_baseUrl;
    }

    bool applyScenario(const QString &scenario, QString *error) override
    {
        if (!m_server)
            return false;
        bool applied = false;
        QString problem;
        QMetaObject::invokeMethod(
            m_server, [&] { applied = m_server->settings().applyScenario(scenario, &problem); },
            Qt::BlockingQueuedConnection);
        if (!applied && error)
            *error = problem;
        return applied;
    }

private:
    QThread m_thread;
    QPointer<devserver::DevServer> m_server; // lives on m_thread
    mutable QMutex m_mutex;
    QWaitCondition m_readyChanged;
    bool m_ready = false;
    QString m_baseUrl;
    QString m_error;
};

} // namespace

std::unique_ptr<EmbeddedServer> startEmbeddedServer(const QString &mode, const QStringList &scenarios, QString *error)
{
    if (!mode.isEmpty() && mode != QLatin1String("full") && mode != QLatin1String("compact")
        && mode != QLatin1String("video")) {
        if (error)
            *error = QStringLiteral("--mode takes full, compact or video");
        return nullptr;
    }
    auto server = std::make_unique<ThreadedServer>();
    if (!server->start(mode, scenarios, error))
        return nullptr;
    return server;
}

} // namespace kelvo::demo
