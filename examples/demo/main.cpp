// SPDX-License-Identifier: Apache-2.0
// kelvo-demo: a host application that runs one verification with the Kelvo SDK, against the
// development server it embeds or against any other server.

#include "DemoWindow.h"
#include "EmbeddedServer.h"
#include "KioskRuns.h"
#include "ScreenWatcher.h"
#include "ScriptedUser.h"

#include <kelvo/Kelvo.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCameraDevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace kelvo::demo;

namespace {

// Exit codes of a headless run.
enum ExitCode { succeeded = 0, failed = 1, badArguments = 2, cancelled = 3, noOutcome = 4 };

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QString seconds(qint64 milliseconds)
{
    return QString::number(milliseconds / 1000.0, 'f', 1) + QStringLiteral(" s");
}

bool hasArgument(int argc, char *argv[], const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a display the run is headless, drawn offscreen. These must be settled before the
    // application object exists.
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !hasDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        // The SDK reads its camera choice from the environment.
        if (std::strcmp(argv[i], "--camera") == 0 && i + 1 < argc)
            qputenv("KELVO_CAMERA", argv[i + 1]);
        else if (std::strncmp(argv[i], "--camera=", 9) == 0)
            qputenv("KELVO_CAMERA", argv[i] + 9);
    }
    const bool verbose = hasArgument(argc, argv, "--verbose");
    // The SDK's and the server's console lines would bury the one line per screen.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("kelvo*.debug=false\nkelvo*.info=false"));

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvo"));
    QCoreApplication::setApplicationName(QStringLiteral("kelvo-demo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kelvo::version()));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs one identity verification with the Kelvo SDK. By default against the development server, "
        "started inside this program on a free loopback port.\n\n"
        "Headless (--headless, or when there is no display) a scripted user presses what a person would, "
        "one line is printed per screen, and the exit code tells the outcome: 0 succeeded, 1 failed, "
        "3 cancelled, 4 no outcome in time, 2 bad arguments."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption serverOption(QStringLiteral("server"),
                                          QStringLiteral("Run against this server instead of the embedded one."),
                                          QStringLiteral("URL"));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral(
                                            "Recording mode the embedded server serves: full, compact or video."),
                                        QStringLiteral("MODE"));
    const QCommandLineOption scenarioOption(
        QStringLiteral("scenario"),
        QStringLiteral("A scenario of the embedded server (see kelvo-devserver --help); repeatable."),
        QStringLiteral("SCENARIO"));
    const QCommandLineOption cameraOption(
        QStringLiteral("camera"),
        QStringLiteral("The camera: auto (default: a real one, else the virtual camera), qt (a real one only), "
                       "virtual, virtual:<local file>."),
        QStringLiteral("CHOICE"));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Let a scripted user run the verification and exit."));
    const QCommandLineOption screensOption(QStringLiteral("screens"),
                                           QStringLiteral("Save each screen as a PNG in this folder when it appears."),
                                           QStringLiteral("DIR"));
    const QCommandLineOption codeOption(QStringLiteral("national-code"),
                                        QStringLiteral("The national code to verify (default: a valid sample)."),
                                        QStringLiteral("CODE"));
    const QCommandLineOption serialOption(QStringLiteral("serial"),
                                          QStringLiteral("The card serial (default: a sample)."),
                                          QStringLiteral("SERIAL"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Headless: seconds to wait for the outcome (default 180)."),
                                           QStringLiteral("SECONDS"), QStringLiteral("180"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Also print the SDK's and the server's console lines."));
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        QStringLiteral("The language the verification runs in: fa (the SDK's default) or en. Written to this "
                       "program's settings file (KelvoLanguage), where it stays for later runs."),
        QStringLiteral("LANGUAGE"));
    const QCommandLineOption textScaleOption(
        QStringLiteral("text-scale"),
        QStringLiteral("Scale the SDK's text by this factor, 1 to 2. Written to this program's settings file "
                       "(KelvoTextScale), where it stays for later runs."),
        QStringLiteral("FACTOR"));
    const QCommandLineOption runsOption(
        QStringLiteral("runs"),
        QStringLiteral("Headless: N verifications one after the other in this process, as at a kiosk, cycling "
                       "through a success, a liveness check that gives up, a person who leaves, and a registration "
                       "without network whose alert's retry ends the run. Prints the outcome and the process's "
                       "memory, descriptors, threads and clip files after each run; --timeout applies to each run."),
        QStringLiteral("N"));
    parser.addOptions({serverOption, modeOption, scenarioOption, cameraOption, headlessOption, screensOption,
                       codeOption, serialOption, timeoutOption, verboseOption, languageOption, textScaleOption,
                       runsOption});
    parser.process(app);

    QTextStream err(stderr);
    const auto fail = [&](const QString &message) {
        err << "kelvo-demo: " << message << Qt::endl;
        return int(badArguments);
    };
    bool timeoutOk = false;
    const int timeoutSeconds = parser.value(timeoutOption).toInt(&timeoutOk);
    if (!timeoutOk || timeoutSeconds < 1)
        return fail(QStringLiteral("--timeout takes a positive number of seconds"));
    int runs = 0;
    std::unique_ptr<QTemporaryDir> runtimeDir;
    QString clipRoot;
    if (parser.isSet(runsOption)) {
        bool runsOk = false;
        runs = parser.value(runsOption).toInt(&runsOk);
        if (!runsOk || runs < 1)
            return fail(QStringLiteral("--runs takes a positive number of runs"));
        if (parser.isSet(serverOption))
            return fail(QStringLiteral("--runs needs the embedded server: it scripts the liveness give-up"));
#if defined(__GLIBC__)
        // A process that verifies person after person allocates and frees frame-sized blocks (a
        // megabyte or more) by the thousand on several threads. glibc raises its threshold for
        // giving such blocks their own mapping each time one is freed, and from then on keeps
        // them in its arenas, where resident memory only grows from run to run. A fixed
        // threshold gives every block of 256 KiB or more back to the system when it is freed,
        // and two arenas (instead of one per thread that ever allocated, up to 16 here) leave
        // fewer half-used ones behind.
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        mallopt(M_ARENA_MAX, 2);
#endif
        // The clip folder is counted after each run: where the SDK puts it, under the runtime
        // directory (a private one of this run when the session has none).
        QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime)) {
            runtimeDir = std::make_unique<QTemporaryDir>();
            if (!runtimeDir->isValid())
                return fail(QStringLiteral("no temporary folder for the clips"));
            runtime = runtimeDir->path();
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
        clipRoot = QDir(runtime).filePath(QStringLiteral("kelvo-clips"));
    }
    // The SDK reads these from the host's settings file, as it would for a person who set them.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                       QCoreApplication::applicationName());
    if (parser.isSet(languageOption)) {
        const QString language = parser.value(languageOption);
        if (language != QLatin1String("fa") && language != QLatin1String("en"))
            return fail(QStringLiteral("--language takes fa or en"));
        settings.setValue(QStringLiteral("KelvoLanguage"), language);
    }
    if (parser.isSet(textScaleOption)) {
        bool scaleOk = false;
        const double scale = parser.value(textScaleOption).toDouble(&scaleOk);
        if (!scaleOk || scale < 1.0 || scale > 2.0)
            return fail(QStringLiteral("--text-scale takes a factor from 1 to 2"));
        settings.setValue(QStringLiteral("KelvoTextScale"), scale);
    }
    settings.sync();

    std::unique_ptr<EmbeddedServer> embedded;
    QString server = parser.value(serverOption).trimmed();
    if (server.isEmpty()) {
        QString error;
        embedded = startEmbeddedServer(parser.value(modeOption), parser.values(scenarioOption), &error);
        if (!embedded)
            return fail(error);
        server = embedded->baseUrl();
        out() << "Server: " << server << " (embedded development server, recording mode "
              << (parser.isSet(modeOption) ? parser.value(modeOption) : QStringLiteral("full")) << ")" << Qt::endl;
    } else {
        if (parser.isSet(modeOption) || parser.isSet(scenarioOption))
            return fail(QStringLiteral("--mode and --scenario configure the embedded server; with --server, "
                                       "configure that server instead"));
        out() << "Server: " << server << Qt::endl;
    }

    DemoWindow window;
    window.setServer(server);
    ScreenWatcher *watcher = window.watcher();
    if (parser.isSet(screensOption)) {
        QString error;
        if (!watcher->setScreenshotFolder(parser.value(screensOption), &error))
            return fail(error);
    }
    if (parser.isSet(codeOption) || parser.isSet(serialOption))
        window.setIdentity(parser.value(codeOption), parser.value(serialOption));

    const bool headless =
        parser.isSet(headlessOption) || runs > 0 || QGuiApplication::platformName() == QLatin1String("offscreen");
    window.show();
    if (!headless)
        return app.exec();

    // Headless: a scripted user, one line per screen, the outcome, and the exit code.
    const QString camera =
        qEnvironmentVariableIsEmpty("KELVO_CAMERA") ? QStringLiteral("auto") : qEnvironmentVariable("KELVO_CAMERA");
    out() << "Camera: " << camera;
    // The SDK falls back to its virtual camera (in the builds that have one) when Qt lists none.
    if (camera.startsWith(QLatin1String("virtual"))
        || (camera == QLatin1String("auto") && QMediaDevices::videoInputs().isEmpty()))
        out() << " (the virtual camera: it films a picture, not a person)";
    out() << ", display: " << QGuiApplication::platformName() << Qt::endl;
    ScriptedUser user(watcher);
    QObject::connect(watcher, &ScreenWatcher::screenChanged, &app, [watcher, runs, verbose](const Screen &screen) {
        // Many runs print a line per run only.
        if (screen.isEmpty() || (runs > 0 && !verbose))
            return;
        out() << QStringLiteral("%1  ").arg(seconds(watcher->elapsed()), 8) << screen.name;
        if (!screen.text.isEmpty())
            out() << ": " << screen.text;
        out() << Qt::endl;
    });
    // The recorder's guidance, one line per hint shown.
    QObject::connect(&user, &ScriptedUser::hintChanged, &app, [watcher, runs, verbose](const QString &key) {
        if (runs > 0 && !verbose)
            return;
        out() << QStringLiteral("%1  ").arg(seconds(watcher->elapsed()), 8) << "RecorderVC hint: " << key << Qt::endl;
    });
    if (verbose) {
        QObject::connect(&user, &ScriptedUser::pressed, &app, [watcher](const QString &screen, const QString &button) {
            out() << QStringLiteral("%1  ").arg(seconds(watcher->elapsed()), 8) << "  pressed " << button << " on "
                  << screen << Qt::endl;
        });
        QObject::connect(watcher, &ScreenWatcher::screenshotSaved, &app,
                         [](const QString &fileName) { out() << "  saved " << fileName << Qt::endl; });
    }
    if (runs > 0) {
        KioskRuns kiosk(window, user, *embedded, runs, timeoutSeconds, out());
        kiosk.setClipRoot(clipRoot);
        QObject::connect(&kiosk, &KioskRuns::finished, &app, [&app](int code) { app.exit(code); });
        QTimer::singleShot(0, &kiosk, &KioskRuns::start);
        return app.exec();
    }
    QObject::connect(&window, &DemoWindow::runFinished, &app, [&](const Outcome &outcome) {
        user.stop();
        out() << "Verification " << outcome.describe() << " in " << seconds(window.runTime()) << Qt::endl;
        out() << "Time per screen:";
        for (const Step &step : window.steps())
            out() << " " << step.screen << " " << seconds(step.milliseconds) << ";";
        out() << Qt::endl;
        if (!user.gaveUpOn().isEmpty())
            out() << "Closed: the start stayed disabled for " << ScriptedUser::patienceMs / 1000 << " s; the hint was "
                  << user.gaveUpOn() << Qt::endl;
        switch (outcome.kind) {
        case Outcome::Kind::succeeded:
            app.exit(succeeded);
            break;
        case Outcome::Kind::cancelled:
            app.exit(cancelled);
            break;
        default:
            app.exit(failed);
            break;
        }
    });

    // A run that ends without reaching the host, or hangs, still ends the program.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &app, [&] {
        const Screen &screen = watcher->current();
        out() << "Verification gave no outcome in " << timeoutSeconds
              << " s; on screen: " << (screen.isEmpty() ? QStringLiteral("none") : screen.name) << Qt::endl;
        app.exit(noOutcome);
    });
    QTimer emptyWatch;
    emptyWatch.setInterval(500);
    QObject::connect(&emptyWatch, &QTimer::timeout, &app, [&] {
        // The SDK closes its screens before it calls the host; give the call a moment.
        if (watcher->current().serial > 0 && watcher->current().isEmpty() && watcher->onScreenFor() > 10000) {
            out() << "Verification gave no outcome: every screen closed without a word to the host" << Qt::endl;
            app.exit(noOutcome);
        }
    });

    QTimer::singleShot(0, &app, [&] {
        if (!window.startRun()) {
            out() << "Verification could not start: the SDK's screens could not be shown" << Qt::endl;
            app.exit(noOutcome);
            return;
        }
        user.start();
        deadline.start(timeoutSeconds * 1000);
        emptyWatch.start();
    });
    return app.exec();
}
