// SPDX-License-Identifier: Apache-2.0
#include "media/FullStream.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/OriginPolicy.h"
#include "api/network/TransferProgress.h"
#include "core/Log.h"
#include "i18n/LocalizeStrings.h"
#include "media/FramePipeline.h"
#include "media/ImageGenerator.h"
#include "media/Sampling.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrentRun>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// Values a ping carries that are not frame indexes; what their pongs mean: docs/protocol.md
// §9 "The pongs".
enum class PingValue : qint64 {
    indexList = -1,
    dONE = -2,
    iingKeepAlive = -3,
};

constexpr double defaultSocketTimeoutSeconds = 5;
constexpr double minimumSocketTimeoutSeconds = 1;
constexpr double maximumSocketTimeoutSeconds = 30;

std::optional<Config> config()
{
    return AppConfig::sharedInstance().config();
}

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

FullStream::FullStream(SuccessCallback successCallback, FailureCallback failureCallback)
    : StreamStrategy(std::move(successCallback), std::move(failureCallback))
{
}

FullStream::~FullStream()
{
    // Drop the connection before the workers are joined, so no event reaches a half-gone session.
    m_webSocket.reset();
    m_pipeline.reset();
}

// Starting a transfer

void FullStream::send(const QUrl &fileUrl, const QString &to)
{
    ++m_transfer;
    m_reported = false;
    m_webSocket.reset(); // an earlier transfer's connection is dropped without a close
    m_pipeline.reset();
    m_imageGenerator.reset();
    m_queue.clear();
    m_pongCounter = 0;

    // Opening the movie reads and decodes the start of the file: a worker does it, and the rest of
    // the preparation continues on the main queue, so this call returns at once and every outcome
    // arrives later. The watcher is this stream's: once the stream has gone, nothing follows.
    auto *opening = new QFutureWatcher<std::shared_ptr<ImageGenerator>>(this);
    QObject::connect(opening, &QFutureWatcherBase::finished, this, [this, opening, transfer = m_transfer, to] {
        opening->deleteLater();
        if (transfer == m_transfer)
            prepare(opening->result(), to);
    });
    opening->setFuture(
        QtConcurrent::run([path = fileUrl.toLocalFile()] { return std::make_shared<ImageGenerator>(path); }));
}

void FullStream::prepare(std::shared_ptr<ImageGenerator> generator, const QString &to)
{
    m_imageGenerator = std::move(generator);
    if (!hasEnoughQuality()) {
        reportFailure(CustomError(LocalizeStrings::Recordering::lowQualityVideo()));
        return;
    }
    if (!createSocket(to)) {
        if (m_linkRefused) {
            reportFailure(Error(OriginPolicy::refusedError()));
            return;
        }
        consoleLine(QStringLiteral("The stream address is not a valid URL"));
        reportFailure(CustomError(LocalizeStrings::CommonStrings::communicationError()));
        return;
    }
    createQueue();
    m_unacknowledged.clear();
    m_acknowledgedBytes = m_writtenBytes = m_framesWritten = 0;
    TransferProgress::sharedInstance().begin(Step::Sending);
    connect();
}

bool FullStream::createSocket(const QString &serverPath)
{
    m_linkRefused = false;
    const QUrl link(serverPath, QUrl::StrictMode);
    if (!link.isValid() || link.isRelative() || link.host().isEmpty())
        return false;
    // The clip and the token go only where the host's server is (or an origin the host allowed).
    if (const QString why = OriginPolicy::linkRefusal(link, QUrl(AppConfig::sharedInstance().serverPath()));
        !why.isEmpty()) {
        consoleLine(why);
        m_linkRefused = true;
        return false;
    }
    std::optional<QNetworkRequest> request = makeRequest(serverPath);
    if (!request)
        return false;
    m_webSocket = std::make_unique<StreamService>(*request, this);
    return true;
}

std::optional<QNetworkRequest> FullStream::makeRequest(const QString &serverPath)
{
    const QUrl url(serverPath, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    QNetworkRequest request(url);
    // The token is read once, here: a later refresh does not reach an open connection.
    const std::optional<OauthInformation> tokens = AuthInterceptor::sharedInstance().oauthInformation();
    const QString token = tokens && tokens->accessToken ? *tokens->accessToken : QString();
    request.setRawHeader("Authorization", "bearer " + token.toUtf8());
    request.setRawHeader("User-Agent", "okhttp");
    double seconds = defaultSocketTimeoutSeconds;
    if (const std::optional<Config> current = config();
        current && current->socketTimeOut && current->socketTimeOut->connect
        && std::isfinite(*current->socketTimeOut->connect) && *current->socketTimeOut->connect > 0)
        seconds = *current->socketTimeOut->connect;
    // The server's value is held to what a stream can use: under a second no handshake over a
    // mobile link makes it, and beyond half a minute a dead server keeps the person waiting.
    seconds = std::clamp(seconds, minimumSocketTimeoutSeconds, maximumSocketTimeoutSeconds);
    request.setTransferTimeout(int(std::ceil(seconds * 1000.0)));
    return request;
}

void FullStream::connect()
{
    if (m_webSocket)
        m_webSocket->connect();
}

// Sampling rule

qint64 FullStream::getFrameCount() const
{
    // A file that cannot be read as a movie has no frames, like one without a video track.
    if (!m_imageGenerator || !m_imageGenerator->isValid() || !m_imageGenerator->hasVideoTrack())
        return 0;
    return sampling::frameCount(m_imageGenerator->duration().seconds(), m_imageGenerator->nominalFrameRate());
}

qint64 FullStream::getInitialSkip() const
{
    const std::optional<Config> current = config();
    return current && current->initialSkip ? *current->initialSkip : 0;
}

qint64 FullStream::getCoefficientSkip() const
{
    const std::optional<Config> current = config();
    return current && current->coefficientSkip ? *current->coefficientSkip : 1;
}

qint64 FullStream::calculateconfidentFactor(qint64 total) const
{
    return sampling::confidentFactor(total, getInitialSkip(), getCoefficientSkip());
}

bool FullStream::hasEnoughStandard(qint64 total) const
{
    const std::optional<Config> current = config();
    return sampling::hasEnoughStandard(total, getInitialSkip(), getCoefficientSkip(),
                                       current ? current->minimumSkip : std::nullopt);
}

bool FullStream::hasEnoughQuality() const
{
    return hasEnoughStandard(getFrameCount());
}

// Queue

void FullStream::createQueue()
{
    m_pongCounter = 0;
    const qint64 total = getFrameCount();
    m_queue.clear();
    if (total <= 0)
        return;
    m_queue.reserve(size_t(total));
    for (qint64 index = 0; index < total; ++index)
        m_queue.push_back(Frame{index, false, false});
    for (const qint64 index : sampling::selectedFrames(total, getInitialSkip(), calculateconfidentFactor(total)))
        m_queue[size_t(index)].isSelected = true;
}

std::optional<qsizetype> FullStream::nextFrame() const
{
    for (size_t position = 0; position < m_queue.size(); ++position) {
        if (!m_queue[position].wasSent)
            return qsizetype(position);
    }
    return std::nullopt;
}

// Sending loop

void FullStream::send()
{
    const std::optional<qsizetype> position = nextFrame();
    if (!position || !m_imageGenerator || m_reported)
        return;
    const qint64 index = m_queue[size_t(*position)].index;

    // The pipeline runs ahead from the first unsent frame; should the loop ask for another frame
    // (one that went out before the connection was restored), it starts over from there.
    if (!m_pipeline || m_pipeline->nextIndex() != index) {
        m_pipeline.reset();
        const qint64 total = getFrameCount();
        std::vector<FramePipeline::Planned> plan;
        plan.reserve(m_queue.size() - size_t(*position));
        for (size_t i = size_t(*position); i < m_queue.size(); ++i)
            plan.push_back({m_queue[i].index, frameTime(m_queue[i].index, total)});
        m_pipeline = std::make_unique<FramePipeline>(m_imageGenerator, std::move(plan), expectedFrameSizeInKb);
    }
    // The pipeline goes before this stream does (the destructor): its threads post to a live one.
    m_pipeline->take(this, [this, transfer = m_transfer](FramePipeline::Encoded frame) {
        frameReady(transfer, frame.index, frame.image, frame.error);
    });
}

MediaTime FullStream::frameTime(qint64 index, qint64 total) const
{
    return sampling::frameTime(index, total, m_imageGenerator->duration());
}

void FullStream::frameReady(quint64 transfer, qint64 index, const QByteArray &image, const QString &error)
{
    if (transfer != m_transfer || m_reported)
        return;
    if (image.isEmpty()) {
        consoleLine(error);
        reportFailure(CustomError(LocalizeStrings::CommonStrings::unknownError()));
        return;
    }
    write(index, [this, transfer, index, image] {
        if (transfer != m_transfer)
            return;
        m_unacknowledged.push_back(image.size());
        m_writtenBytes += image.size();
        ++m_framesWritten;
        write(image, [this, transfer, index] {
            if (transfer != m_transfer)
                return;
            for (Frame &frame : m_queue) {
                if (frame.index == index) {
                    frame.wasSent = true;
                    send();
                    return;
                }
            }
        });
    });
}

// Acknowledgements

std::optional<qint64> FullStream::pongValue(const std::optional<QByteArray> &pong)
{
    if (!pong || pong->size() < qsizetype(sizeof(qint64)))
        return std::nullopt;
    return qFromLittleEndian<qint64>(pong->constData());
}

void FullStream::checkStatus(const std::optional<QByteArray> &pong)
{
    const std::optional<qint64> value = pongValue(pong);
    if (!value)
        return;
    consoleLine(QStringLiteral("Pong value is : %1").arg(*value));
    switch (PingValue(*value)) {
    case PingValue::indexList:
        close();
        return;
    case PingValue::dONE:
    case PingValue::iingKeepAlive:
        return;
    }
    if (*value >= 0) {
        if (isFinished())
            finish();
    } else {
        close();
    }
}

bool FullStream::isFinished()
{
    ++m_pongCounter;
    return m_pongCounter >= qint64(m_queue.size());
}

void FullStream::finish()
{
    QJsonArray list;
    for (const Frame &frame : m_queue) {
        if (frame.isSelected && frame.index < m_pongCounter)
            list.append(frame.index);
    }
    const QString text =
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("li"), list}}).toJson(QJsonDocument::Indented));
    write(qint64(PingValue::indexList), [this, transfer = m_transfer, text] {
        if (transfer == m_transfer)
            write(text, [] {});
    });
}

void FullStream::close()
{
    if (m_webSocket)
        m_webSocket->disconnect(quint16(CloseCode::normal));
}

void FullStream::cancelled()
{
    if (isFinished())
        reportSuccess();
    else
        reportFailure(CustomError(LocalizeStrings::CommonStrings::unknownError()));
}

// Events

void FullStream::didReceive(const WebSocketEvent &event, WebSocket *)
{
    if (m_reported)
        return; // this transfer has its outcome
    std::visit(Overloaded{
                   [this](const websocket::Connected &) { send(); },
                   [this](const websocket::Disconnected &) {
                       reportFailure(CustomError(LocalizeStrings::CommonStrings::communicationError()));
                   },
                   [](const websocket::Text &text) {
                       consoleLine(QStringLiteral("String received :: %1 bytes").arg(text.string.toUtf8().size()));
                   },
                   [](const websocket::Binary &binary) {
                       consoleLine(QStringLiteral("Data received :: %1").arg(binary.data.size()));
                   },
                   [this](const websocket::Pong &pong) {
                       acknowledged(pong.payload);
                       checkStatus(pong.payload);
                   },
                   [](const websocket::Ping &ping) {
                       consoleLine(
                           QStringLiteral("Received ping data: %1").arg(ping.payload ? ping.payload->size() : 0));
                   },
                   [this](const websocket::ErrorEvent &error) {
                       if (error.error)
                           reportFailure(*error.error);
                       else
                           reportFailure(CustomError(QStringLiteral("Error received!!! :nil")));
                   },
                   [this](const websocket::ViabilityChanged &viability) {
                       if (!viability.isViable)
                           reportFailure(CustomError(LocalizeStrings::CommonStrings::networkConnectionError()));
                   },
                   [this](const websocket::ReconnectSuggested &suggestion) {
                       if (suggestion.shouldReconnect)
                           send();
                   },
                   [this](const websocket::Cancelled &) { cancelled(); },
               },
               event);
}

// Progress

void FullStream::acknowledged(const std::optional<QByteArray> &pong)
{
    // A frame counts as sent once its pong is back: its bytes have crossed the link.
    const std::optional<qint64> value = pongValue(pong);
    if (!value || *value < 0 || m_unacknowledged.empty())
        return;
    m_acknowledgedBytes += m_unacknowledged.front();
    m_unacknowledged.pop_front();
    reportProgress();
}

void FullStream::reportProgress()
{
    // The frames not yet written are reckoned at the average size of those written so far.
    const qint64 notWritten = std::max<qint64>(0, qint64(m_queue.size()) - m_framesWritten);
    const qint64 average = m_framesWritten > 0 ? m_writtenBytes / m_framesWritten : 0;
    const qint64 total = m_writtenBytes + notWritten * average;
    TransferProgress::sharedInstance().report(m_acknowledgedBytes, std::max(total, m_acknowledgedBytes));
}

// Outcome

void FullStream::reportSuccess()
{
    if (m_reported)
        return;
    m_reported = true;
    m_pipeline.reset(); // nothing more is sent for a transfer that is over
    TransferProgress::sharedInstance().end();
    if (SuccessCallback callback = successCallback())
        callback();
}

void FullStream::reportFailure(const Error &error)
{
    if (m_reported)
        return;
    m_reported = true;
    m_pipeline.reset();
    TransferProgress::sharedInstance().end();
    close(); // nothing more goes out for a transfer that has failed
    if (FailureCallback callback = failureCallback())
        callback(error);
}

// Writes

void FullStream::write(const QString &text, StreamService::Completion callback)
{
    if (m_webSocket)
        m_webSocket->write(text, this, std::move(callback));
}

void FullStream::write(const QByteArray &data, StreamService::Completion callback)
{
    if (m_webSocket)
        m_webSocket->write(data, this, std::move(callback));
}

void FullStream::write(qint64 ping, StreamService::Completion callback)
{
    if (m_webSocket)
        m_webSocket->ping(pingPayload(ping), this, std::move(callback));
}

QByteArray FullStream::pingPayload(qint64 value)
{
    QByteArray payload(sizeof(qint64), Qt::Uninitialized);
    qToLittleEndian<qint64>(value, payload.data());
    return payload;
}

} // namespace kelvo
