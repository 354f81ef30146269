// SPDX-License-Identifier: Apache-2.0
// Server settings from the command line and from a configuration file; the multipart reader.

#include "MultipartParser.h"
#include "ServerSettings.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace kelvo::devserver;

namespace {

TEST(DevServerSettings, ScenariosParseFromTheCommandLine)
{
    // One settings object accumulates every scenario, and all fields are checked afterwards. A
    // later scenario must therefore not reset an earlier one.
    ServerSettings settings;
    QString error;
    for (const char *text :
         {"out-of-service", "token-expires-after=3", "refresh-refused", "liveness-fails=2", "delay=250",
          "delay=900:/identify", "drop-stream-after=5", "not-json=/users", "wrong-types=/link/liveness",
          "http-500=/livenessCheck", "reply=/identify:404:2:{\"a\":1}", "reply=/users:0"}) {
        EXPECT_TRUE(settings.applyScenario(QString::fromLatin1(text), &error)) << text << ": " << error.toStdString();
    }
    const Scenarios &s = settings.scenarios;
    EXPECT_TRUE(s.outOfService);
    EXPECT_EQ(s.tokenExpiresAfterCalls, 3);
    EXPECT_TRUE(s.refuseRefresh);
    EXPECT_EQ(s.livenessFailures, 2);
    // A delay without a path is stored under "*". One with ":path" is stored under that path.
    EXPECT_EQ(s.delaysMs.value("*"), 250);
    EXPECT_EQ(s.delaysMs.value("/identify"), 900);
    EXPECT_EQ(s.dropStreamAfterFrames, 5);
    EXPECT_EQ(s.notJsonPaths, QStringList{"/users"});
    EXPECT_EQ(s.wrongTypePaths, QStringList{"/link/liveness"});
    EXPECT_EQ(s.http500Paths, QStringList{"/livenessCheck"});
    // "reply=" reads path:status:remaining:body. The bare "reply=/users:0", with status 0, is
    // expected to mean dropping the connection.
    ASSERT_EQ(s.scripted.size(), 2);
    EXPECT_EQ(s.scripted[0].status, 404);
    EXPECT_EQ(s.scripted[0].remaining, 2);
    EXPECT_EQ(s.scripted[0].body, "{\"a\":1}");
    EXPECT_TRUE(s.scripted[1].dropConnection);

    // These are refused: an unknown name, a missing or non-numeric value, a negative count, a path
    // without a leading '/', and a reply without a status or with a non-numeric one. Each refusal
    // must also fill `error`, which is cleared first so an older message cannot satisfy the check.
    for (const char *bad : {"nonsense", "liveness-fails", "liveness-fails=x", "token-expires-after=-2",
                            "http-500=identify", "delay=abc", "reply=/identify", "reply=/identify:x"}) {
        error.clear();
        EXPECT_FALSE(settings.applyScenario(QString::fromLatin1(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(DevServerSettings, ConfigurationFileGivesTheServedConfig)
{
    QString error;
    ServerSettings bare;
    // An object without a "config" key is taken as the served config itself.
    EXPECT_TRUE(bare.loadJson(QJsonObject{{"recordingMode", "video"}, {"minimumSkip", 4}}, &error));
    EXPECT_EQ(bare.config, (QJsonObject{{"recordingMode", "video"}, {"minimumSkip", 4}}));

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(R"({"config": {"recordingMode": "compact", "livenessRecordingTime": 3},
                  "clientId": "id", "clientSecret": "pw", "tokenLifetimeSeconds": 60})");
    // The file is closed before loadFile so the written text is on disk.
    file.close();
    ServerSettings full;
    ASSERT_TRUE(full.loadFile(file.fileName(), &error)) << error.toStdString();
    EXPECT_EQ(full.config.value("recordingMode").toString(), QStringLiteral("compact"));
    EXPECT_EQ(full.clientId, QStringLiteral("id"));
    EXPECT_EQ(full.clientSecret, QStringLiteral("pw"));
    EXPECT_EQ(full.tokenLifetimeSeconds, 60);

    ServerSettings wrong;
    // A non-object config, a non-string clientId and an unreadable file are all refused.
    EXPECT_FALSE(wrong.loadJson(QJsonObject{{"config", 3}}, &error));
    EXPECT_FALSE(wrong.loadJson(QJsonObject{{"config", QJsonObject{}}, {"clientId", 5}}, &error));
    EXPECT_FALSE(wrong.loadFile(QStringLiteral("/nonexistent/kelvo.json"), &error));
}

TEST(DevServerMultipart, ReadsPartsAndRejectsBrokenBodies)
{
    // The boundary parameter is quoted here, and the preamble before the first boundary must be
    // ignored.
    const QByteArray type = "multipart/form-data; boundary=\"XyZ\"";
    const QByteArray body = QByteArrayLiteral(
        "preamble\r\n--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file.mp4\"\r\n"
        "Content-Type: video/mp4\r\n\r\n\x00\x01\r\n--XyZ\r\n"
        "Content-Disposition: form-data; name=\"other\"\r\n\r\nvalue\r\n--XyZ--\r\n");
    const auto parts = parseMultipart(type, body);
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->size(), 2);
    EXPECT_EQ((*parts)[0].name, "file");
    EXPECT_EQ((*parts)[0].fileName, "file.mp4");
    EXPECT_EQ((*parts)[0].contentType, "video/mp4");
    // The literal keeps the NUL byte, so the comparison states the length 2 explicitly. The CRLF
    // before the next boundary is not part of the body.
    EXPECT_EQ((*parts)[0].body, QByteArray("\x00\x01", 2));
    EXPECT_EQ((*parts)[1].body, "value");

    struct Case {
        const char *name;
        QByteArray type;
        QByteArray body;
    };
    // Each case must return no value and also leave a message in `error`.
    const Case broken[] = {
        {"not multipart", "application/json", "{}"},
        {"no boundary", "multipart/form-data", body},
        {"boundary absent from body", "multipart/form-data; boundary=other", body},
        {"unterminated part", type, "--XyZ\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nabc"},
        {"bad part header", type, "--XyZ\r\nno-colon\r\n\r\nabc\r\n--XyZ--"},
        {"empty body", type, ""},
    };
    for (const Case &c : broken) {
        QString error;
        EXPECT_FALSE(parseMultipart(c.type, c.body, &error).has_value()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(DevServerMultipart, TruncatedAndCorruptedBodiesAreHandled)
{
    // This boundary parameter is unquoted, unlike the earlier test.
    const QByteArray type = "multipart/form-data; boundary=B0";
    const QByteArray body = "--B0\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n"
                            "Content-Type: image/jpeg\r\n\r\nDATA-DATA\r\n--B0--\r\n";
    // Every cut before the closing boundary is refused; the bytes of a part never run past it.
    for (qsizetype cut = 0; cut < body.size(); ++cut) {
        const auto parts = parseMultipart(type, body.left(cut));
        // The threshold is the offset just past "--B0--". Any shorter prefix, even one ending
        // inside the closing marker, is refused. The last prefix, which lacks only the final CRLF,
        // must still parse.
        if (cut < body.indexOf("--B0--") + 6) {
            EXPECT_FALSE(parts.has_value()) << cut;
        } else {
            ASSERT_TRUE(parts.has_value()) << cut;
            EXPECT_EQ(parts->value(0).body, "DATA-DATA");
        }
    }
    // Any single corrupted byte gives a result or a refusal, and a part is never longer than the body.
    for (qsizetype at = 0; at < body.size(); ++at) {
        // Six replacement bytes are tried at every position. Either outcome is allowed, as long as
        // no part body exceeds the input size.
        for (const char replacement : {'\0', '\r', '\n', '-', '"', ';'}) {
            QByteArray corrupted = body;
            corrupted[at] = replacement;
            if (const auto parts = parseMultipart(type, corrupted)) {
                for (const MultipartPart &part : *parts)
                    EXPECT_LE(part.body.size(), corrupted.size());
            }
        }
    }
}

} // namespace
