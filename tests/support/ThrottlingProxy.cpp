// SPDX-License-Identifier: Apache-2.0
#include "ThrottlingProxy.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#if defined(Q_OS_UNIX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace kelvo::test {

namespace {

// What the proxy holds of one direction of one connection before it stops reading: with the
// small socket buffers below, about what a congested link holds in flight.
constexpr qint64 holdBytes = 32 * 1024;
constexpr int socketBufferBytes = 16 * 1024;
constexpr int tickMs = 5;

} // namespace

class ThrottlingProxy::Worker {
public:
    Worker(quint16 serverPort, const Shape &shape, quint16 listenPort);
    ~Worker();

    // Runs `work` on the proxy's thread and waits for it.
    template <class F>
    void run(F work)
    {
        QMetaObject::invokeMethod(m_context, std::move(work), Qt::BlockingQueuedConnection);
    }

    void setShape(const Shape &shape);
    Tally tally() const;
    quint16 port() const { return m_port; }

private:
    struct Chunk {
        qint64 due; // when it may leave, in ms of m_clock
        QByteArray bytes;
    };
    struct Pipe {
        QTcpSocket *from = nullptr;
        QTcpSocket *to = nullptr;
        std::deque<Chunk> queue;
        qint64 queued = 0;
        double tokens = 0;
        qint64 last = 0;
    };
    struct Link {
        QTcpSocket *client = nullptr;
        QTcpSocket *server = nullptr;
        Pipe up;
        Pipe down;
        quint64 generation = 0; // of the fault the counters below belong to
        bool markerSeen = false;
        QByteArray tail; // the end of what went up, where a marker may begin
        qint64 counted = 0;
        bool dead = false;
    };

    void accept();
    void pumpAll();
    void pump(Link &link, const Shape &shape, qint64 now);
    void move(Link &link, Pipe &pipe, qint64 rate, const Shape &shape, qint64 now, bool up);
    // Counts bytes that went up against the fault; true when it strikes on them.
    bool strikes(Link &link, const QByteArray &bytes, const Shape &shape);
    static bool drained(const Pipe &pipe);

    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread; parent of everything below
    QTcpServer *m_server = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    quint16 m_serverPort;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<Link>> m_links;
    qint64 m_stallUntil = -1;
    qint64 m_downUntil = -1; // the link is down after a cut until then

    mutable std::mutex m_mutex; // guards what the test's thread reads and writes
    Shape m_shape;
    quint64 m_generation = 0;
    bool m_armed = false;
    Tally m_tally;
};

ThrottlingProxy::Worker::Worker(quint16 serverPort, const Shape &shape, quint16 listenPort) : m_serverPort(serverPort)
{
    m_shape = shape;
    m_armed = shape.fault != Shape::Fault::none;
    m_thread.setObjectName(QStringLiteral("ThrottlingProxy"));
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_clock.start();
    run([this, listenPort] {
        m_server = new QTcpServer(m_context);
        QObject::connect(m_server, &QTcpServer::newConnection, m_context, [this] { accept(); });
        if (m_server->listen(QHostAddress::LocalHost, listenPort)) {
            m_port = m_server->serverPort();
#if defined(Q_OS_UNIX)
            // Loopback's segments are 64 KiB, and a sender's kernel grows its send buffer by the
            // segment: it would swallow a whole clip at once and then drain it unseen. Segments
            // and a receive window of a real link keep what hides in kernel buffers to tens of KB.
            const int fd = int(m_server->socketDescriptor());
            const int segment = 1460;
            const int window = socketBufferBytes;
            ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
#endif
        }
        m_timer = new QTimer(m_context);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_context, [this] { pumpAll(); });
        m_timer->start(tickMs);
    });
}

ThrottlingProxy::Worker::~Worker()
{
    run([this] {
        for (const auto &link : m_links) {
            link->client->abort();
            link->server->abort();
        }
        m_links.clear();
        delete m_context; // the sockets, the listener and the timer with it
        m_context = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
}

void ThrottlingProxy::Worker::setShape(const Shape &shape)
{
    std::lock_guard lock(m_mutex);
    m_shape = shape;
    ++m_generation;
    m_armed = shape.fault != Shape::Fault::none;
}

ThrottlingProxy::Tally ThrottlingProxy::Worker::tally() const
{
    std::lock_guard lock(m_mutex);
    return m_tally;
}

void ThrottlingProxy::Worker::accept()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        if (m_clock.elapsed() < m_downUntil) {
            client->abort();
            client->deleteLater();
            continue;
        }
        auto link = std::make_unique<Link>();
        link->client = client;
        client->setParent(m_context);
        client->setReadBufferSize(holdBytes);
        client->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, socketBufferBytes);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        link->server = new QTcpSocket(m_context);
        link->server->setReadBufferSize(holdBytes);
        link->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        QObject::connect(link->server, &QTcpSocket::connected, link->server,
                         [socket = link->server] { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        const qint64 now = m_clock.elapsed();
        link->up = Pipe{client, link->server, {}, 0, 0, now};
        link->down = Pipe{link->server, client, {}, 0, 0, now};
        {
            std::lock_guard lock(m_mutex);
            ++m_tally.connections;
            link->generation = m_generation;
        }
        m_links.push_back(std::move(link));
    }
}

void ThrottlingProxy::Worker::pumpAll()
{
    Shape shape;
    {
        std::lock_guard lock(m_mutex);
        shape = m_shape;
    }
    const qint64 now = m_clock.elapsed();
    for (const auto &link : m_links) {
        if (!link->dead)
            pump(*link, shape, now);
    }
    for (auto it = m_links.begin(); it != m_links.end();) {
        if ((*it)->dead) {
            (*it)->client->deleteLater();
            (*it)->server->deleteLater();
            it = m_links.erase(it);
        } else {
            ++it;
        }
    }
}

void ThrottlingProxy::Worker::pump(Link &link, const Shape &shape, qint64 now)
{
    if (now < m_stallUntil) {
        // Nothing moves, and no allowance builds up meanwhile.
        link.up.last = link.down.last = now;
        return;
    }
    move(link, link.up, shape.upBytesPerSecond, shape, now, true);
    if (link.dead)
        return;
    move(link, link.down, shape.downBytesPerSecond, shape, now, false);

    // A side that has closed closes the other once all it sent has been passed on.
    const auto gone = [](QTcpSocket *socket) { return socket->state() == QAbstractSocket::UnconnectedState; };
    if (gone(link.client) && drained(link.up) && link.server->state() == QAbstractSocket::ConnectedState)
        link.server->disconnectFromHost();
    if (gone(link.server) && drained(link.down) && link.client->state() == QAbstractSocket::ConnectedState)
        link.client->disconnectFromHost();
    if (gone(link.client) && gone(link.server))
        link.dead = true;
}

bool ThrottlingProxy::Worker::drained(const Pipe &pipe)
{
    return pipe.queue.empty() && pipe.from->bytesAvailable() == 0;
}

void ThrottlingProxy::Worker::move(Link &link, Pipe &pipe, qint64 rate, const Shape &shape, qint64 now, bool up)
{
    // In: as much as may be held, each chunk due after the delay.
    while (pipe.queued < holdBytes && pipe.from->bytesAvailable() > 0) {
        const QByteArray bytes = pipe.from->read(std::min(pipe.from->bytesAvailable(), holdBytes - pipe.queued));
        if (bytes.isEmpty())
            break;
        pipe.queue.push_back({now + shape.delayMs, bytes});
        pipe.queued += bytes.size();
        if (up && strikes(link, bytes, shape)) {
            if (shape.fault == Shape::Fault::cut) {
                m_downUntil = now + shape.outageMs;
                link.client->abort();
                link.server->abort();
                link.dead = true;
                return;
            }
            m_stallUntil = now + shape.stallMs;
            link.up.last = link.down.last = m_stallUntil;
            return;
        }
    }

    // Out: what is due, within the rate.
    if (pipe.to->state() != QAbstractSocket::ConnectedState)
        return;
    if (rate > 0) {
        const double burst = std::max(double(rate) / 10, 4096.0);
        pipe.tokens = std::min(burst, pipe.tokens + double(rate) * double(now - pipe.last) / 1000.0);
    }
    pipe.last = now;
    qint64 moved = 0;
    while (!pipe.queue.empty() && pipe.queue.front().due <= now && pipe.to->bytesToWrite() < holdBytes) {
        Chunk &front = pipe.queue.front();
        qint64 n = front.bytes.size();
        if (rate > 0)
            n = std::min<qint64>(n, qint64(pipe.tokens));
        if (n <= 0)
            break;
        pipe.to->write(front.bytes.constData(), n);
        if (rate > 0)
            pipe.tokens -= double(n);
        pipe.queued -= n;
        moved += n;
        if (n == front.bytes.size())
            pipe.queue.pop_front();
        else
            front.bytes.remove(0, n);
    }
    if (moved > 0) {
        std::lock_guard lock(m_mutex);
        (up ? m_tally.upBytes : m_tally.downBytes) += moved;
    }
}

bool ThrottlingProxy::Worker::strikes(Link &link, const QByteArray &bytes, const Shape &shape)
{
    std::lock_guard lock(m_mutex);
    if (!m_armed)
        return false;
    if (link.generation != m_generation) {
        link.generation = m_generation;
        link.markerSeen = false;
        link.tail.clear();
        link.counted = 0;
    }
    if (!link.markerSeen) {
        if (shape.marker.isEmpty()) {
            link.markerSeen = true;
            link.counted = bytes.size();
        } else {
            const QByteArray window = link.tail + bytes;
            const qsizetype at = window.indexOf(shape.marker);
            if (at >= 0) {
                link.markerSeen = true;
                link.counted = window.size() - (at + shape.marker.size());
            } else {
                link.tail = window.right(shape.marker.size() - 1);
            }
        }
    } else {
        link.counted += bytes.size();
    }
    if (!link.markerSeen || link.counted < shape.afterBytes)
        return false;
    m_armed = false;
    ++m_tally.faults;
    return true;
}

ThrottlingProxy::ThrottlingProxy(quint16 serverPort, const Shape &shape, quint16 listenPort)
    : m_worker(std::make_unique<Worker>(serverPort, shape, listenPort))
{
}

ThrottlingProxy::~ThrottlingProxy() = default;

bool ThrottlingProxy::isListening() const
{
    return m_worker->port() != 0;
}

quint16 ThrottlingProxy::port() const
{
    return m_worker->port();
}

QString ThrottlingProxy::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void ThrottlingProxy::setShape(const Shape &shape)
{
    m_worker->setShape(shape);
}

ThrottlingProxy::Tally ThrottlingProxy::tally() const
{
    return m_worker->tally();
}

} // namespace kelvo::test
