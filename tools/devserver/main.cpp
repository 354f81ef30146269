// SPDX-License-Identifier: Apache-2.0
// kelvo-devserver: the verification server on loopback, with scripted outcomes.

#include "DevServer.h"
#include "api/network/ClientCredentials.h"
#include "api/records/RecordingMode.h"

#include <QCommandLineParser>
#include <QFile>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using kelvo::ClientCredentials;
using kelvo::rawValue;
using kelvo::RecordingMode;
using kelvo::recordingModeFromRawValue;
using kelvo::devserver::DevServer;
using kelvo::devserver::ServerSettings;

namespace {

// Element 0 is written by the signal handler, and element 1 is watched by the notifier in the
// event loop.
int signalPipe[2] = {-1, -1};

// Ctrl+C and kill end the event loop normally, so the clips kept in temporary files are removed.
void quitOnSignals(QCoreApplication &app)
{
    // If the pair cannot be created, no handler is installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    // The notifier belongs to the application object, so it lives as long as the event loop.
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    // The byte is never read back; the notifier only has to wake the event loop, and the loop's
    // quit ends app.exec().
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    // The handler writes a single byte and does nothing else. A lambda without captures converts
    // to the plain function pointer that std::signal takes.
    const auto handler = [](int) {
        const char byte = 1;
        // A failed write is ignored, because the handler has no way to report it.
        [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    };
    std::signal(SIGINT, handler);
    std::signal(SIGTERM, handler);
}

} // namespace

int main(int argc, char *argv[])
{
    // Images are decoded with QImage: a GUI application, but it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen when the application is constructed, so the environment variable must
    // be set before this line.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvo-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Development server for the Kelvo SDK: registration, tokens, liveness link, signature and "
                       "video upload, frame stream, liveness check and identify, on loopback.\n\n")
        + ServerSettings::scenarioHelp());
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption bindOption(QStringLiteral("bind"),
                                        QStringLiteral("Address to listen on (default 127.0.0.1; anything else "
                                                       "exposes the server beyond this machine, and needs "
                                                       "--tls-cert/--tls-key or --insecure-bind)."),
                                        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption insecureBindOption(
        QStringLiteral("insecure-bind"),
        QStringLiteral("Serve plain HTTP on a --bind address beyond loopback: tokens, identity data and clips "
                       "cross the network unencrypted."));
    const QCommandLineOption hostNameOption(
        QStringLiteral("host-name"),
        QStringLiteral("A name clients reach the server by, besides its addresses (the Host header of every "
                       "request is checked against them); repeatable."),
        QStringLiteral("NAME"));
    const QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral("JSON file: the served Config, or {\"config\": {...}, "
                       "\"clientId\", \"clientSecret\", \"tokenLifetimeSeconds\", "
                       "\"streamUserAgent\", \"cascadePath\"} (\"confirmCascadePath\" is read and ignored)."),
        QStringLiteral("FILE"));
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
                                            QStringLiteral("A scenario (see above); repeatable."),
                                            QStringLiteral("SCENARIO"));
    const QCommandLineOption modeOption(QStringLiteral("recording-mode"),
                                        QStringLiteral("Served recordingMode: full, compact or video."),
                                        QStringLiteral("MODE"));
    const QCommandLineOption clientOption(QStringLiteral("client-id"),
                                          QStringLiteral(
                                              "Client identifier of the token request (default: the SDK's setting %1).")
                                              .arg(QLatin1String(ClientCredentials::identifierKey)),
                                          QStringLiteral("ID"));
    const QCommandLineOption secretOption(QStringLiteral("client-secret"),
                                          QStringLiteral(
                                              "Client password of the token request (default: the SDK's setting %1).")
                                              .arg(QLatin1String(ClientCredentials::passwordKey)),
                                          QStringLiteral("SECRET"));
    const QCommandLineOption secretFileOption(
        QStringLiteral("client-secret-file"),
        QStringLiteral("Read the client password from this file (its first line), so that it does not show in the "
                       "process list."),
        QStringLiteral("FILE"));
    const QCommandLineOption lifetimeOption(QStringLiteral("token-lifetime"),
                                            QStringLiteral("Seconds an access token lives (default 3600)."),
                                            QStringLiteral("SECONDS"));
    const QCommandLineOption tlsCertOption(QStringLiteral("tls-cert"),
                                           QStringLiteral("Serve HTTPS and WSS (on the same port) with this PEM "
                                                          "certificate, followed by any chain; needs --tls-key."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption tlsKeyOption(QStringLiteral("tls-key"),
                                          QStringLiteral("The unencrypted PEM private key of --tls-cert."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("No per-request log lines."));
    parser.addOptions({portOption, bindOption, insecureBindOption, hostNameOption, configOption, scenarioOption,
                       modeOption, clientOption, secretOption, secretFileOption, lifetimeOption, tlsCertOption,
                       tlsKeyOption, quietOption});
    // process() prints and exits by itself on --help or an unknown option, so the code below sees
    // only accepted options.
    parser.process(app);

    QTextStream err(stderr);
    // Every startup error goes to stderr, and main returns exit code 2.
    const auto fail = [&](const QString &message) {
        err << "kelvo-devserver: " << message << Qt::endl;
        return 2;
    };

    DevServer server;
    ServerSettings &settings = server.settings();
    // A long-running server keeps the recent requests and clips only, and a bounded number of
    // sessions and body bytes.
    settings.maxLogEntries = 100;
    settings.maxLoggedBodyBytes = 64 * 1024;
    settings.maxSessions = 1000;
    QString error;
    // The config file is read before the other options, so --recording-mode, --client-id, the
    // secret options and --token-lifetime override the same fields loaded from the file.
    if (parser.isSet(configOption) && !settings.loadFile(parser.value(configOption), &error))
        return fail(error);
    if (parser.isSet(modeOption)) {
        const QString mode = parser.value(modeOption);
        // Any name the parser does not accept stops startup, and the message lists the three
        // accepted names.
        const std::optional<RecordingMode> recordingMode = recordingModeFromRawValue(mode);
        if (!recordingMode)
            return fail(QStringLiteral("--recording-mode takes %1, %2 or %3")
                            .arg(rawValue(RecordingMode::full), rawValue(RecordingMode::compact),
                                 rawValue(RecordingMode::video)));
        // The mode goes into the served config and replaces any recordingMode that came from the
        // file.
        settings.config.insert(QStringLiteral("recordingMode"), rawValue(*recordingMode));
    }
    if (parser.isSet(clientOption))
        settings.clientId = parser.value(clientOption);
    // The two secret options are checked against each other before either one is applied.
    if (parser.isSet(secretOption) && parser.isSet(secretFileOption))
        return fail(QStringLiteral("--client-secret and --client-secret-file exclude each other"));
    if (parser.isSet(secretOption))
        settings.clientSecret = parser.value(secretOption);
    if (parser.isSet(secretFileOption)) {
        QFile file(parser.value(secretFileOption));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        // Only the first line is read, and trimming removes its line break and spaces; a file
        // whose first line is blank is refused.
        const QString secret = QString::fromUtf8(file.readLine()).trimmed();
        if (secret.isEmpty())
            return fail(QStringLiteral("%1 holds no password on its first line").arg(file.fileName()));
        settings.clientSecret = secret;
    }
    if (parser.isSet(lifetimeOption)) {
        bool ok = false;
        // toInt fails on anything that is not a number, and the check below also refuses 0 and
        // negative values.
        settings.tokenLifetimeSeconds = parser.value(lifetimeOption).toInt(&ok);
        if (!ok || settings.tokenLifetimeSeconds < 1)
            return fail(QStringLiteral("--token-lifetime takes a positive number of seconds"));
    }
    // Scenarios are applied in the order given, after all the other settings. The first one that
    // fails stops startup with its error.
    for (const QString &scenario : parser.values(scenarioOption)) {
        if (!settings.applyScenario(scenario, &error))
            return fail(error);
    }
    if (parser.isSet(quietOption))
        QLoggingCategory::setFilterRules(QStringLiteral("kelvo.devserver.info=false"));

    // The certificate and the key must be given together or not at all.
    if (parser.isSet(tlsCertOption) != parser.isSet(tlsKeyOption))
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    // TLS is set up before the bind check, because that check asks usesTls().
    if (parser.isSet(tlsCertOption) && !server.useTls(parser.value(tlsCertOption), parser.value(tlsKeyOption), &error))
        return fail(error);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range check matters because of the quint16 cast below: without it, 70000 would wrap to
    // 4464.
    if (!portOk || port > 65535)
        return fail(QStringLiteral("--port takes a number from 0 to 65535"));
    // Only a literal IP address parses. A name such as localhost gives a null address and is
    // refused.
    const QHostAddress address(parser.value(bindOption));
    if (address.isNull())
        return fail(QStringLiteral("--bind takes an IP address"));
    // Loopback addresses are always accepted; any other address needs TLS or the explicit
    // --insecure-bind.
    if (!address.isLoopback() && !server.usesTls() && !parser.isSet(insecureBindOption))
        return fail(QStringLiteral("--bind %1 would serve plain HTTP beyond this machine: give --tls-cert and "
                                   "--tls-key, or --insecure-bind to do it anyway")
                        .arg(address.toString()));
    // The names a request may arrive under (DNS rebinding: a page whose name now points here is
    // answered 421): this machine's loopback names, the bound address (every interface's for
    // an "any" address) and the --host-name values.
    QStringList hosts{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    // All three wildcard forms count as "any", and each of them expands to every interface's
    // addresses.
    const bool any =
        address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6;
    for (const QHostAddress &own : any ? QNetworkInterface::allAddresses() : QList<QHostAddress>{address})
        hosts.append(own.toString().section(u'%', 0, 0).toLower());
    // Names given with --host-name are added as typed, without lowercasing.
    hosts += parser.values(hostNameOption);
    hosts.removeDuplicates();
    // The allowed hosts are set before listening, so the check already applies to the first
    // request.
    settings.allowedHosts = hosts;
    if (!server.listen(address, quint16(port)))
        return fail(QStringLiteral("cannot listen on %1:%2").arg(address.toString()).arg(port));

    // Signal handling is installed only once listening has succeeded; earlier failures simply
    // return.
    quitOnSignals(app);
    QTextStream out(stdout);
    // The listening address goes to stdout, apart from the errors, which all go to stderr.
    out << "kelvo-devserver listening on " << server.baseUrl() << Qt::endl;
    return app.exec();
}
