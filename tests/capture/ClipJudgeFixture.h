// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ServerFixture.h"
#include "StreamTestSupport.h"

#include "media/RecordingManager.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <chrono>
#include <utility>

namespace kelvo::test {

// A signed-in development server that judges recorded clips.
class ClipJudgeFixture : public ServerFixture {
protected:
    // Sends the clip at `path` the way the recorder does in `mode` ("full", "compact", "video"),
    // then asks for the server's verdict: its status and body.
    std::pair<int, QString> judge(const QString &path, const char *mode)
    {
        useConfig({{"recordingMode", mode},
                   {"initialSkip", 10},
                   {"coefficientSkip", 10},
                   {"minimumSkip", 1},
                   {"livenessRecordingTime", 5},
                   {"previewSize", QJsonObject{{"width", 640}, {"height", 480}}}});
        TransferOutcome outcome;
        RecordingManager manager(RecordingManager::configuredMode(), outcome.success(), outcome.failure());
        manager.send(file(path), link());
        EXPECT_TRUE(waitUntil([&] { return outcome.count() > 0; }, std::chrono::seconds(60)));
        EXPECT_EQ(outcome.successes, 1) << (outcome.failures.isEmpty()
                                                ? std::string()
                                                : outcome.failures.first().localizedDescription().toStdString());
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/livenessCheck")));
        request.setRawHeader("Authorization", "bearer " + tokens.accessToken.toUtf8());
        QNetworkReply *reply = network.get(request);
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }, std::chrono::seconds(60)));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString body = QString::fromUtf8(reply->readAll());
        reply->deleteLater();
        return {status, body};
    }
};

} // namespace kelvo::test
