// SPDX-License-Identifier: Apache-2.0
// Requests over a slow or stalling link (the throttling proxy between the session and the
// development server): the idle limit counts bytes moving either way, the request body's
// included; the total limit bounds the whole exchange.
#include "NetworkTestSupport.h"
#include "ThrottlingProxy.h"

#include "api/AuthInterceptor.h"
#include "api/network/Network.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// A JPEG of about `bytes` bytes that the server decodes: noise compresses badly.
QByteArray noisyJpeg(qint64 bytes)
{
    const int side = int(std::sqrt(double(bytes) / 0.9));
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

} // namespace

class SlowLink : public NetworkTest {};

// A large photo goes up through the proxy at 1 MB/s, for twice the idle limit (the sender's
// kernel takes about 750 KB of it ahead of the link); a stall longer than the idle limit, or a total limit shorter than the upload, ends it
// as a time-out.
TEST_F(SlowLink, AnUploadKeepsItsIdleLimitAliveWhileItsBytesMove)
{
    using Fault = ThrottlingProxy::Shape::Fault;
    struct Case {
        const char *name;
        double idleSeconds;
        double totalSeconds;
        Fault fault;
        bool succeeds;
    };
    const Case cases[] = {
        {"bytes moving the whole time", 1.5, 60, Fault::none, true},
        {"a stall longer than the idle limit", 1.5, 60, Fault::stall, false},
        {"a total limit shorter than the upload", 30, 1.5, Fault::none, false},
    };
    signIn();
    const QByteArray photo = noisyJpeg(3'000'000);
    ASSERT_GT(photo.size(), 2'500'000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThrottlingProxy::Shape shape;
        shape.upBytesPerSecond = 1'000'000;
        shape.delayMs = 50;
        shape.fault = c.fault;
        shape.marker = "POST /file/uploadSignature";
        shape.afterBytes = 1'000'000;
        shape.stallMs = 5000;
        ThrottlingProxy proxy(server.port(), shape);
        ASSERT_TRUE(proxy.isListening());
        Network network(std::make_shared<HttpSession>(SessionConfiguration{c.idleSeconds, c.totalSeconds},
                                                      &AuthInterceptor::sharedInstance()),
                        proxy.baseUrl());
        std::vector<std::pair<qint64, qint64>> progress;
        QElapsedTimer clock;
        clock.start();
        auto request =
            network.upload(QStringLiteral("/file/uploadSignature"), {}, {}, photo, "file", "file.jpg", "image/jpeg");
        request->uploadProgress([&progress](qint64 sent, qint64 total) { progress.emplace_back(sent, total); });
        const RequestOutcome outcome = await(request);
        ASSERT_TRUE(outcome.result);
        if (c.succeeds) {
            ASSERT_TRUE(outcome.result->isSuccess()) << outcome.result->error()->detail.toStdString();
            EXPECT_EQ(outcome.result->statusCode, 200);
            EXPECT_GT(clock.elapsed(), 2500) << "the proxy did not slow the upload down";
            // The body's progress climbs to its whole size.
            ASSERT_GE(progress.size(), 3u);
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            EXPECT_EQ(progress.back().first, progress.back().second);
            EXPECT_GT(progress.back().second, photo.size());
        } else {
            ASSERT_FALSE(outcome.result->isSuccess());
            EXPECT_EQ(outcome.result->error()->kind, HttpError::Kind::TimedOut);
            EXPECT_LT(clock.elapsed(), 5000); // before the upload could have ended
        }
    }
}
