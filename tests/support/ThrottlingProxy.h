// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace kelvo::test {

// A TCP proxy on loopback that makes the way between a client and one server as slow or broken
// as a poor network: a rate in each direction, a delay on every byte, and one fault (the
// connection cut, or everything held for a while) once a given number of bytes has gone up.
// Real sockets throughout; it runs on a thread of its own, so its pace does not depend on how
// busy the test's event loop is. It holds little in between (its own buffers and small socket
// buffers), so that a sender feels the rate the way it would on a real link.
class ThrottlingProxy {
public:
    struct Shape {
        // Bytes per second; 0: as fast as loopback goes.
        qint64 upBytesPerSecond = 0;   // client to server
        qint64 downBytesPerSecond = 0; // server to client
        // Added to every byte in each direction: half the extra round trip.
        int delayMs = 0;

        enum class Fault { none, cut, stall };
        // Strikes once, on the first connection whose client, after sending `marker` (from the
        // first byte when empty), has sent `afterBytes` more bytes: `cut` ends that connection
        // at once on both sides; `stall` holds every byte of every connection for `stallMs`.
        Fault fault = Fault::none;
        QByteArray marker;
        qint64 afterBytes = 0;
        int stallMs = 0;
        // After a cut the link stays down this long: a connection opened meanwhile is cut at once
        // (an HTTP client that quietly sends the request again on a new connection meets it too).
        int outageMs = 0;
    };

    // What went through so far.
    struct Tally {
        qint64 upBytes = 0;
        qint64 downBytes = 0;
        int connections = 0;
        int faults = 0; // 0 or 1
    };

    // Kilobits per second (1000 bits) as bytes per second.
    static constexpr qint64 kbit(double kilobits) { return qint64(kilobits * 1000 / 8); }

    // Listens on loopback (on `listenPort`, or a free port when 0) and forwards every connection
    // to 127.0.0.1:`serverPort`.
    ThrottlingProxy(quint16 serverPort, const Shape &shape, quint16 listenPort = 0);
    ~ThrottlingProxy();
    ThrottlingProxy(const ThrottlingProxy &) = delete;
    ThrottlingProxy &operator=(const ThrottlingProxy &) = delete;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>".
    QString baseUrl() const;

    // Takes effect at once, for the connections already open too; a new fault is armed afresh.
    void setShape(const Shape &shape);
    Tally tally() const;

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace kelvo::test
