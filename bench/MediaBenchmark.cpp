// SPDX-License-Identifier: Apache-2.0
// The media pipeline against FFmpeg itself, in one run. For a 5-second, 30 fps clip at 640×480
// and at 1280×720 (H.264 Main, made here with the ffmpeg tool):
// - FFmpeg's own command line decoding the clip and writing one JPEG per frame (mjpeg, -q:v 8);
// - the SDK streaming the clip in full and in compact mode to the development server over
//   loopback (the server on a thread of its own), from send() to the success callback, with the
//   GUI thread's longest stall while it runs;
// - the same work done the way the frame pipeline reads when taken literally: every frame taken
//   by a seek of its own, its PNG encoded every time, every JPEG quality tried from 1.0 down, all on
//   the GUI thread (extraction and encoding alone, no network, so its ratio is a lower bound).
// Then memory: the peak of a full-mode transfer of a 5 s and of a 60 s clip, and of the
// whole-video upload of a 200 MB file, each above the idle process (these transfers go to small
// sinks on a thread of their own, so the figures are the SDK's alone).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/kelvo_media_bench [--runs N] [--no-literal] [--no-memory]
// Times are medians of N runs (default 3).
#include "DevServer.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "media/CompactStream.h"
#include "media/FramePipeline.h"
#include "media/FullStream.h"
#include "media/ImageCompression.h"
#include "media/ImageGenerator.h"
#include "media/UploadVideo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <time.h>

namespace {

using kelvo::devserver::DevServer;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

// A camera-like clip: the portrait with a little sensor noise in every frame.
QString clip(int width, int height, int seconds)
{
    const QString file = workDir().filePath(QStringLiteral("bench-%1x%2-%3s.mp4").arg(width).arg(height).arg(seconds));
    if (QFile::exists(file))
        return file;
    if (!runFfmpeg({"-v",         "error",
                    "-y",         "-nostdin",
                    "-loop",      "1",
                    "-framerate", "30",
                    "-i",         QStringLiteral(KELVO_TEST_DATA_DIR "/face-portrait.png"),
                    "-vf",        QStringLiteral("scale=%1:%2,noise=alls=6:allf=t").arg(width).arg(height),
                    "-frames:v",  QString::number(seconds * 30),
                    "-c:v",       "libx264",
                    "-profile:v", "main",
                    "-b:v",       "1998848",
                    "-pix_fmt",   "yuv420p",
                    "-an",        file}))
        std::exit(1);
    return file;
}

// FFmpeg decoding the clip and writing one JPEG per frame; seconds, and the JPEGs' mean size.
std::pair<double, double> ffmpegJpegs(const QString &file)
{
    QDir out(workDir().filePath(QStringLiteral("ffmpeg-jpegs")));
    out.removeRecursively();
    out.mkpath(QStringLiteral("."));
    QElapsedTimer clock;
    clock.start();
    if (!runFfmpeg({"-v", "error", "-nostdin", "-y", "-i", file, "-c:v", "mjpeg", "-q:v", "8", "-f", "image2",
                    out.filePath(QStringLiteral("%04d.jpg"))}))
        std::exit(1);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    qint64 bytes = 0;
    const QFileInfoList jpegs = out.entryInfoList(QDir::Files);
    for (const QFileInfo &jpeg : jpegs)
        bytes += jpeg.size();
    return {seconds, jpegs.isEmpty() ? 0.0 : double(bytes) / double(jpegs.size())};
}

// Memory of this process from /proc: the current resident size and its peak since the last reset.
qint64 procStatusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The application, timing the GUI thread's own work: the CPU time of the longest single event it
// handles. Unlike a wall-clock gap, this leaves out the time the thread waits for a core, which on
// a loaded machine is most of any gap.
class BenchApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        ++m_depth;
        const double before = threadCpuSeconds();
        const bool result = QCoreApplication::notify(receiver, event);
        longestEventSeconds = std::max(longestEventSeconds, threadCpuSeconds() - before);
        --m_depth;
        return result;
    }
    static BenchApplication *instance() { return static_cast<BenchApplication *>(QCoreApplication::instance()); }
    double longestEventSeconds = 0;

private:
    int m_depth = 0;
};

// Records the longest time the GUI thread's event loop went without serving a 1 ms timer.
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed());
            m_clock.restart();
        });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// A thread of its own for the servers, so that their work is not the SDK's GUI thread's.
class ServerThread {
public:
    ServerThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
    }
    ~ServerThread()
    {
        run([this] { m_objects.clear(); });
        m_thread.quit();
        m_thread.wait();
    }
    void run(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }
    // Keeps an object made on the thread until the thread ends.
    template <class T>
    T *keep(T *object)
    {
        m_objects.emplace_back(object);
        return object;
    }

private:
    QThread m_thread;
    QObject m_context;
    std::vector<std::unique_ptr<QObject>> m_objects;
};

// A frame stream sink: QtWebSockets answers every ping with a pong carrying its payload, which is
// all the stream needs; images and the list are dropped.
QString startStreamSink(ServerThread &thread)
{
    QString address;
    thread.run([&] {
        auto *server = thread.keep(new QWebSocketServer(QStringLiteral("sink"), QWebSocketServer::NonSecureMode));
        server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(server, &QWebSocketServer::newConnection, server, [server] {
            while (QWebSocket *socket = server->nextPendingConnection()) {
                socket->setParent(server);
                QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        address = QStringLiteral("ws://127.0.0.1:%1/stream").arg(server->serverPort());
    });
    return address;
}

// An upload sink: reads a request's headers and Content-Length bytes, drops them, answers 200.
QString startUploadSink(ServerThread &thread)
{
    QString address;
    thread.run([&] {
        auto *server = thread.keep(new QTcpServer);
        server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(server, &QTcpServer::newConnection, server, [server] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                socket->setParent(server);
                auto header = std::make_shared<QByteArray>();
                auto remaining = std::make_shared<qint64>(-1);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, header, remaining] {
                    while (socket->bytesAvailable() > 0) {
                        if (*remaining < 0) {
                            header->append(socket->read(4096));
                            const qsizetype end = header->indexOf("\r\n\r\n");
                            if (end < 0)
                                continue;
                            qint64 length = 0;
                            for (const QByteArray &line : header->left(end).split('\n')) {
                                if (line.toLower().startsWith("content-length:"))
                                    length = line.mid(15).trimmed().toLongLong();
                            }
                            *remaining = length - (header->size() - (end + 4));
                            header->clear();
                        } else {
                            *remaining -= socket->read(1 << 16).size();
                        }
                        if (*remaining == 0) {
                            const QByteArray body = R"({"status":200,"message":"stored"})";
                            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                            *remaining = -1;
                        }
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        address = QStringLiteral("http://127.0.0.1:%1/upload").arg(server->serverPort());
    });
    return address;
}

struct Transfer {
    bool succeeded = false;
    double seconds = 0;
    double stallMs = 0;   // longest gap of a 1 ms timer, wall clock
    double busiestMs = 0; // longest single piece of GUI-thread work, CPU time
    QString error;
};

// One transfer by `strategy` of `file` to `target`, on this (the GUI) thread's event loop.
template <class Strategy>
Transfer transfer(const QString &file, const QString &target)
{
    Transfer result;
    QEventLoop loop;
    Strategy strategy(
        [&] {
            result.succeeded = true;
            loop.quit();
        },
        [&](const kelvo::Error &error) {
            result.error = error.localizedDescription();
            loop.quit();
        });
    StallWatch stalls;
    BenchApplication::instance()->longestEventSeconds = 0;
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = threadCpuSeconds();
    strategy.send(QUrl::fromLocalFile(file), target); // opens the movie and checks it, on this thread
    const double sendCpu = threadCpuSeconds() - cpuBefore;
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    result.stallMs = stalls.longestMs();
    result.busiestMs = std::max(sendCpu, BenchApplication::instance()->longestEventSeconds) * 1000.0;
    return result;
}

void useConfig(const QJsonObject &config)
{
    kelvo::AppConfig::sharedInstance().setConfig(kelvo::Config::decode(config));
}

QJsonObject streamConfig(const char *mode)
{
    return {{"recordingMode", mode}, {"initialSkip", 10}, {"coefficientSkip", 10}, {"minimumSkip", 1}};
}

// The clip streamed to the development server `runs` times; median seconds and the longest stall.
struct Figures {
    double seconds = 0; // median
    double stallMs = 0; // the worst run's
    double busiestMs = 0;
};

// The median time and the worst stalls of several runs.
Figures combined(const std::vector<Figures> &runs)
{
    Figures result;
    std::vector<double> times;
    for (const Figures &run : runs) {
        times.push_back(run.seconds);
        result.stallMs = std::max(result.stallMs, run.stallMs);
        result.busiestMs = std::max(result.busiestMs, run.busiestMs);
    }
    result.seconds = median(times);
    return result;
}

// The SDK sends to a link only when it has the origin of the run's server address: make the link's
// own origin that address.
void serveFrom(const QString &link)
{
    QUrl server(link);
    server.setScheme(server.scheme() == QLatin1String("wss") ? QStringLiteral("https") : QStringLiteral("http"));
    server.setPath({});
    kelvo::AppConfig::sharedInstance().setServerPath(server.toString());
}

template <class Strategy>
Figures streamTo(ServerThread &thread, DevServer *server, const QString &file, const char *mode, int runs,
                 const QString &sink = {})
{
    std::vector<double> times;
    Figures figures;
    if (sink.isEmpty())
        thread.run([&] { server->settings().config = streamConfig(mode); });
    useConfig(streamConfig(mode));
    for (int run = 0; run < runs; ++run) {
        DevServer::Tokens tokens;
        QString link = sink;
        if (sink.isEmpty()) {
            thread.run([&] {
                tokens = server->registerUser();
                link = server->livenessLink(tokens.sessionId);
            });
        }
        kelvo::OauthInformation oauth;
        oauth.accessToken = tokens.accessToken;
        kelvo::AuthInterceptor::sharedInstance().setOauthInformation(oauth);
        serveFrom(link);
        const Transfer result = transfer<Strategy>(file, link);
        if (!result.succeeded) {
            std::fprintf(stderr, "%s transfer failed: %s\n", mode, qPrintable(result.error));
            std::exit(1);
        }
        times.push_back(result.seconds);
        figures.stallMs = std::max(figures.stallMs, result.stallMs);
        figures.busiestMs = std::max(figures.busiestMs, result.busiestMs);
    }
    figures.seconds = median(times);
    return figures;
}

// The frame pipeline taken literally, on this thread: a seek for every frame, its PNG every time,
// every JPEG from quality 1.0 down until one is under the bound. Seconds for the whole clip.
double literalPipeline(const QString &file)
{
    kelvo::ImageGenerator generator(file);
    const kelvo::MediaTime duration = generator.duration();
    const qint64 total = qint64(duration.seconds() * std::floor(generator.nominalFrameRate()));
    const qint64 ticks = qint64(double(duration.timescale) * duration.seconds());
    const qint64 bound = qint64(kelvo::FullStream::expectedFrameSizeInKb) * 1024;
    QElapsedTimer clock;
    clock.start();
    for (qint64 index = 0; index < total; ++index) {
        generator.rewind();
        const std::optional<QImage> image = generator.image({index * (ticks / total), duration.timescale});
        if (!image) {
            std::fprintf(stderr, "literal pipeline: frame %lld could not be extracted\n", (long long)index);
            std::exit(1);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image->save(&buffer, "PNG");
        QByteArray chosen = png;
        for (double quality = 1.0; quality > 0; quality -= 0.1) {
            const QByteArray jpeg = kelvo::encodeJpeg(*image, kelvo::jpegQuality(quality));
            if (!jpeg.isEmpty() && jpeg.size() < bound) {
                chosen = jpeg;
                break;
            }
        }
        QCoreApplication::processEvents(); // the GUI thread's other work would run between frames
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

// The frame pipeline alone, with no network: every frame of the clip extracted and encoded as a
// full-mode transfer does it, taken as soon as it is ready. Seconds, and JPEG attempts per frame.
std::pair<double, double> pipelineAlone(const QString &file)
{
    auto generator = std::make_shared<kelvo::ImageGenerator>(file);
    const kelvo::MediaTime duration = generator->duration();
    const qint64 total = qint64(duration.seconds() * std::floor(generator->nominalFrameRate()));
    const qint64 ticks = qint64(double(duration.timescale) * duration.seconds());
    std::vector<kelvo::FramePipeline::Planned> plan;
    for (qint64 index = 0; index < total; ++index)
        plan.push_back({index, {index * (ticks / total), duration.timescale}});
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop; // the deliveries' context, which outlives the pipeline
    kelvo::FramePipeline pipeline(generator, plan, kelvo::FullStream::expectedFrameSizeInKb);
    qint64 received = 0;
    std::function<void()> next = [&] {
        pipeline.take(&loop, [&](kelvo::FramePipeline::Encoded) {
            if (++received == total)
                loop.quit();
            else
                next();
        });
    };
    next();
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The attempts, counted again on one compressor over the same frames.
    kelvo::ImageGenerator again(file);
    kelvo::FrameCompressor compressor(kelvo::FullStream::expectedFrameSizeInKb);
    for (const auto &planned : plan) {
        if (const std::optional<QImage> image = again.image(planned.time))
            compressor.compress(*image);
    }
    return {seconds, double(compressor.attempts()) / double(total)};
}

// Peak resident memory above the idle process while `work` runs, in MiB.
double peakAboveIdleMiB(const std::function<void()> &work)
{
    const qint64 idle = procStatusKiB("VmRSS:");
    resetPeakMemory();
    work();
    return double(procStatusKiB("VmHWM:") - idle) / 1024.0;
}

} // namespace

// One transfer to a sink in this fresh process; prints its peak memory above the idle process.
int memoryChild(const QString &what, const QString &file)
{
    ServerThread sinks;
    const QString target = what == QLatin1String("upload") ? startUploadSink(sinks) : startStreamSink(sinks);
    useConfig(what == QLatin1String("upload") ? QJsonObject{{"recordingMode", "video"}} : streamConfig("full"));
    serveFrom(target);
    Transfer result;
    const double peak = peakAboveIdleMiB([&] {
        result = what == QLatin1String("upload") ? transfer<kelvo::UploadVideo>(file, target)
                                                 : transfer<kelvo::FullStream>(file, target);
    });
    if (!result.succeeded) {
        std::fprintf(stderr, "transfer failed: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%.2f\n", peak);
    kelvo::AppConfig::sharedInstance().setConfig(std::nullopt);
    return 0;
}

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    // The per-frame console lines and the server's request log would swamp the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo=false\nkelvo.devserver=false\nkelvo.*=false"));
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--memory-child")); at > 0 && at + 2 < arguments.size())
        return memoryChild(arguments[at + 1], arguments[at + 2]);
    int runs = 3;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < arguments.size())
        runs = std::max(1, arguments[at + 1].toInt());
    const bool literal = !arguments.contains(QStringLiteral("--no-literal"));

    ServerThread servers;
    DevServer *server = nullptr;
    servers.run([&] {
        server = servers.keep(new DevServer);
        if (!server->listen())
            server = nullptr;
    });
    if (!server) {
        std::fprintf(stderr, "the development server cannot listen\n");
        return 1;
    }

    ServerThread sinks;
    const QString streamSink = startStreamSink(sinks);

    std::printf("runs per figure: %d (medians)\n\n", runs);
    for (const auto &[width, height] : {std::pair{640, 480}, std::pair{1280, 720}}) {
        const QString file = clip(width, height, 5);
        // One run of each in turn, so that a change in the machine's load touches all of them alike.
        std::vector<double> ffmpegTimes;
        std::vector<double> aloneTimes;
        std::vector<Figures> fulls, compacts, sinks;
        double ffmpegJpegBytes = 0;
        double attempts = 0;
        for (int run = 0; run < runs; ++run) {
            const auto [seconds, bytes] = ffmpegJpegs(file);
            ffmpegTimes.push_back(seconds);
            ffmpegJpegBytes = bytes;
            fulls.push_back(streamTo<kelvo::FullStream>(servers, server, file, "full", 1));
            compacts.push_back(streamTo<kelvo::CompactStream>(servers, server, file, "compact", 1));
            sinks.push_back(streamTo<kelvo::FullStream>(servers, server, file, "full", 1, streamSink));
            const auto [aloneSeconds, perFrame] = pipelineAlone(file);
            aloneTimes.push_back(aloneSeconds);
            attempts = perFrame;
        }
        const double ffmpeg = median(ffmpegTimes);
        const Figures full = combined(fulls);
        const Figures compact = combined(compacts);
        const Figures sink = combined(sinks);
        double fullJpegBytes = 0;
        servers.run([&] {
            // The last full-mode stream: every frame of the clip.
            for (auto it = server->streams().rbegin(); it != server->streams().rend(); ++it) {
                if (it->frames.size() == 150) {
                    qint64 bytes = 0;
                    for (const auto &frame : it->frames)
                        bytes += frame.image.size();
                    fullJpegBytes = double(bytes) / double(it->frames.size());
                    break;
                }
            }
            server->clearLogs();
        });

        std::printf("%dx%d, 5 s, 150 frames\n", width, height);
        std::printf("  ffmpeg -c:v mjpeg -q:v 8      %7.3f s   mean JPEG %5.1f KB\n", ffmpeg, ffmpegJpegBytes / 1024);
        auto line = [&](const char *what, const Figures &f) {
            std::printf("  %-28s %7.3f s   %.2fx ffmpeg   GUI: longest piece of work %5.1f ms CPU, longest timer gap "
                        "%5.1f ms\n",
                        what, f.seconds, f.seconds / ffmpeg, f.busiestMs, f.stallMs);
        };
        line("full mode, send to success", full);
        line("compact mode (10 frames)", compact);
        line("full mode to a bare sink", sink);
        std::printf("  full mode's mean frame %.1f KB\n", fullJpegBytes / 1024);
        std::printf("  extraction and encoding alone %7.3f s   %.2fx ffmpeg   %.2f JPEG attempts per frame\n",
                    median(aloneTimes), median(aloneTimes) / ffmpeg, attempts);
        if (literal) {
            const double literalSeconds = literalPipeline(file);
            std::printf("  taken literally (no network)  %7.3f s   %.1fx the full-mode transfer\n", literalSeconds,
                        literalSeconds / full.seconds);
        }
        std::fflush(stdout);
    }

    if (arguments.contains(QStringLiteral("--no-memory")))
        return 0;
    // Memory: the SDK's own, with the transfers going to sinks, each in a fresh process.
    std::printf("\nmemory, peak above the idle process\n");
    auto child = [&](const QString &what, const QString &file) {
        std::vector<double> peaks;
        for (int run = 0; run < runs; ++run) {
            QProcess process;
            process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-child"), what, file});
            if (!process.waitForFinished(600000) || process.exitCode() != 0) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(what), process.readAllStandardError().constData());
                std::exit(1);
            }
            peaks.push_back(process.readAllStandardOutput().trimmed().toDouble());
        }
        return median(peaks);
    };
    for (int seconds : {5, 60}) {
        std::printf("  full mode, 640x480, %2d s clip  %6.1f MiB\n", seconds,
                    child(QStringLiteral("stream"), clip(640, 480, seconds)));
        std::fflush(stdout);
    }
    {
        const QString big = workDir().filePath(QStringLiteral("upload-200MB.bin"));
        QFile out(big);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1 << 20, '\0');
        for (int i = 0; i < int(chunk.size()); ++i)
            chunk[i] = char((i * 131) & 0xff);
        for (int megabyte = 0; megabyte < 200; ++megabyte)
            out.write(chunk);
        out.close();
        std::printf("  video upload, 200 MB file     %6.1f MiB\n", child(QStringLiteral("upload"), big));
        QFile::remove(big);
    }
    kelvo::AppConfig::sharedInstance().setConfig(std::nullopt);
    return 0;
}
