// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/MediaTime.h"
#include "media/Frame.h"
#include "media/StreamService.h"
#include "media/StreamStrategy.h"
#include "media/WebSocket.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class FramePipeline;
class ImageGenerator;

// Streams the clip frame by frame over a WebSocket in full mode: every frame with its index ping,
// the list once every frame is acknowledged, then our close; the closed connection's cancelled
// event reports success when the count is complete. The wire: docs/protocol.md
// §9 "What the client sends", §9 "The list (full mode)" and §9 "The close and the outcome".
//
// Each transfer reports exactly one outcome; later events are ignored, and a failure also closes
// the connection. Frames are extracted and encoded ahead of the sending loop on two worker threads
// (FramePipeline), a few frames at most, and handed back to the main queue in order: what goes on
// the wire, and in which order, stays as described. send() itself returns at once: the movie is
// opened on a worker, and the quality check, the transport and the queue follow on the main queue.
// A target that OriginPolicy refuses (another origin than the server's, cleartext away from this
// machine) ends the transfer with the unknown-error text before anything is sent.
class FullStream : public WebSocketDelegate, public StreamStrategy {
public:
    static constexpr int expectedFrameSizeInKb = 30;

    FullStream(SuccessCallback successCallback, FailureCallback failureCallback);
    ~FullStream() override;

    void send(const QUrl &fileUrl, const QString &to) override;
    void didReceive(const WebSocketEvent &event, WebSocket *client) override;

    const std::vector<Frame> &queue() const { return m_queue; }
    int pongCounter() const { return m_pongCounter; }
    StreamService *webSocket() const { return m_webSocket.get(); }

    // The request for a stream target, with the handshake's headers and time-out: docs/protocol.md
    // §9 "Opening handshake". Nothing when the target is not a valid absolute URL.
    static std::optional<QNetworkRequest> makeRequest(const QString &serverPath);

    // The ping payload of a value: docs/protocol.md §9 "The ping payload".
    static QByteArray pingPayload(qint64 value);

protected:
    virtual void finish();
    virtual void createQueue();
    virtual void checkStatus(const std::optional<QByteArray> &pong);

    // Reads the acknowledged value of a pong (docs/protocol.md §9 "The pongs"); nothing for a
    // payload that carries none.
    static std::optional<qint64> pongValue(const std::optional<QByteArray> &pong);

    void close();
    bool isFinished();
    qint64 getFrameCount() const;
    qint64 calculateconfidentFactor(qint64 total) const;
    qint64 getInitialSkip() const;
    qint64 getCoefficientSkip() const;
    bool hasEnoughStandard(qint64 total) const;
    bool hasEnoughQuality() const;
    std::optional<qsizetype> nextFrame() const; // position in queue of the first unsent frame
    void send();                                // the sending loop: ping, then image, then the next frame
    void cancelled();
    void connect();
    void reportSuccess();
    void reportFailure(const Error &error);
    // The callbacks belong to this stream: they are dropped once it, or its connection, has gone.
    void write(const QString &text, StreamService::Completion callback);
    void write(const QByteArray &data, StreamService::Completion callback);
    void write(qint64 ping, StreamService::Completion callback);

    std::vector<Frame> m_queue;
    int m_pongCounter = 0;

private:
    void frameReady(quint64 transfer, qint64 index, const QByteArray &image, const QString &error);
    // The rest of send() once the movie is open: the quality check, the transport, the queue.
    void prepare(std::shared_ptr<ImageGenerator> generator, const QString &to);
    bool createSocket(const QString &serverPath);
    // Where the frame at `index` is taken: index × (ticks ÷ frame count) over the duration's timescale.
    MediaTime frameTime(qint64 index, qint64 total) const;

    std::shared_ptr<ImageGenerator> m_imageGenerator;
    std::unique_ptr<StreamService> m_webSocket;
    std::unique_ptr<FramePipeline> m_pipeline; // frames of the current transfer, ahead of the loop
    quint64 m_transfer = 0;                    // counts the transfers; work of an earlier one is dropped
    bool m_reported = false;                   // this transfer's outcome has been reported
    // Progress: the sizes of the frames written whose pongs have not come, what the pongs have
    // acknowledged, and what has been written.
    std::deque<qint64> m_unacknowledged;
    qint64 m_acknowledgedBytes = 0;
    qint64 m_writtenBytes = 0;
    qint64 m_framesWritten = 0;
    void acknowledged(const std::optional<QByteArray> &pong);
    void reportProgress();
    bool m_linkRefused = false; // OriginPolicy refused the transfer's address
};

} // namespace kelvo
