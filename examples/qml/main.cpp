// SPDX-License-Identifier: Apache-2.0
// A Qt Quick host: a QML window with a button that runs one verification through
// kelvo::Verification, whose screens come in a window of their own over the QML window.
//   kelvo-qml [server address]
#include <kelvo/Kelvo.h>

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTextStream>

static const char *const stepNames[] = {"Registration", "Signature", "Photo",         "Guide",
                                        "Recording",    "Sending",   "Liveness check", "Identification"};

// What the QML window sees of the verification: a start, where the person is, and how it ended.
class VerificationModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(QString outcome READ outcome NOTIFY changed)
public:
    explicit VerificationModel(const kelvo::Options &options) : m_verification(options)
    {
        connect(&m_verification, &kelvo::Verification::stepChanged, this, [this](kelvo::Step step, qint64 ms) {
            m_step = QStringLiteral("%1 (%2 s)").arg(QLatin1String(stepNames[int(step)])).arg(ms / 1000.0, 0, 'f', 1);
            emit changed();
        });
        connect(&m_verification, &kelvo::Verification::succeeded, this, [this] { end(QStringLiteral("succeeded")); });
        connect(&m_verification, &kelvo::Verification::cancelled, this, [this] { end(QStringLiteral("cancelled")); });
        connect(&m_verification, &kelvo::Verification::failed, this, [this](const kelvo::Error &error) {
            end(QStringLiteral("failed (%1): %2").arg(kelvo::codeName(error.code()), error.message()));
        });
    }

    Q_INVOKABLE void start()
    {
        m_outcome.clear();
        m_verification.start(m_window);
        emit changed();
    }
    void setWindow(QQuickWindow *window) { m_window = window; }

    bool running() const { return m_verification.isRunning(); }
    QString step() const { return m_step; }
    QString outcome() const { return m_outcome; }

signals:
    void changed();

private:
    void end(const QString &how)
    {
        m_outcome = QStringLiteral("Verification ") + how;
        QTextStream(stdout) << m_outcome << Qt::endl;
        emit changed();
    }

    kelvo::Verification m_verification;
    QQuickWindow *m_window = nullptr;
    QString m_step, m_outcome;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // the SDK's screens are widgets: a QApplication, not a QGuiApplication
    const QString url = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("https://verify.example.com");
    VerificationModel verification(kelvo::Options(url, kelvo::UserInfo{QStringLiteral("0013542419"), QStringLiteral("9K12345678")}));

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("verification"), &verification);
    engine.load(QUrl(QStringLiteral("qrc:/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    verification.setWindow(window);
    return app.exec();
}

#include "main.moc"
