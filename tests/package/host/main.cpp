// SPDX-License-Identifier: Apache-2.0
// A host application built against the installed Kelvo package, the way an integrator builds
// theirs. It starts kelvo-devserver, runs one verification with a scripted user and exits 0
// when the SDK reports success.
//   kelvo-package-host --version            checks the library against the headers
//   kelvo-package-host <kelvo-devserver>    runs one verification headless

#include <kelvo/Kelvo.h>

#include "ScreenWatcher.h"
#include "ScriptedUser.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <memory>

namespace {

class Delegate final : public kelvo::AuthenticatorDelegate {
public:
    void authenticatorDidSucceed() override { finish(0, QStringLiteral("succeeded")); }
    void authenticatorDidFail(const kelvo::Error &error) override
    {
        finish(1, QStringLiteral("failed: ") + error.localizedDescription());
    }
    void authenticatorDidCancel() override { finish(1, QStringLiteral("cancelled")); }

private:
    static void finish(int code, const QString &outcome)
    {
        QTextStream(stdout) << "Verification " << outcome << Qt::endl;
        QCoreApplication::exit(code);
    }
};

// Starts the server on a free port; its first line names the address.
QString startServer(QProcess &server, const QString &program)
{
    server.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")});
    static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
    QByteArray output;
    while (server.waitForReadyRead(30000)) {
        output += server.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch())
            return match.captured(1);
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        QTextStream(stdout) << "headers " << KELVO_VERSION << ", library " << kelvo::version() << Qt::endl;
        return std::strcmp(KELVO_VERSION, kelvo::version()) == 0 ? 0 : 1;
    }
    if (argc != 2) {
        QTextStream(stderr) << "usage: kelvo-package-host --version | <kelvo-devserver>" << Qt::endl;
        return 2;
    }
    // The SDK's console lines (a line per streamed frame, among others) are not this host's output.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.info=false"));
    QApplication app(argc, argv);

    QProcess server;
    const QString url = startServer(server, QString::fromLocal8Bit(argv[1]));
    if (url.isEmpty()) {
        QTextStream(stderr) << "kelvo-devserver did not start: " << server.errorString() << Qt::endl;
        return 2;
    }

    QWidget window;
    window.resize(420, 760);
    window.show();

    auto delegate = std::make_shared<Delegate>();
    auto *screen = kelvo::AuthenticatorRouter::createModule(
        url, kelvo::UserInfo{QStringLiteral("0013542419"), QStringLiteral("9K12345678")}, delegate);
    if (!kelvo::present(screen, &window))
        return 1;

    kelvo::demo::ScreenWatcher watcher;
    kelvo::demo::ScriptedUser user(&watcher);
    QObject::connect(&watcher, &kelvo::demo::ScreenWatcher::screenChanged, &app, [](const kelvo::demo::Screen &s) {
        if (!s.isEmpty())
            QTextStream(stdout) << s.name << (s.text.isEmpty() ? QString() : QStringLiteral(": ") + s.text) << Qt::endl;
    });
    watcher.start();
    user.start();
    QTimer::singleShot(180000, &app, [] {
        QTextStream(stdout) << "Verification gave no outcome in time" << Qt::endl;
        QCoreApplication::exit(1);
    });
    const int code = app.exec();
    server.terminate();
    server.waitForFinished(5000);
    return code;
}
