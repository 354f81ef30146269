// SPDX-License-Identifier: Apache-2.0
#include "api/records/Records.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvo {
namespace {

using RegisterReply = BaseResponse<Register>;
using LinkReply = BaseResponse<LivenessLink>;

// Every reply type comes back absent, never as an error, for a body that is not a JSON object.
TEST(RecordDecoding, BodyThatIsNoJsonObjectGivesAbsentRecord)
{
    // Each body is either not JSON, JSON whose top level is no object, or an object with broken
    // syntax or text around it. Every reply type must give an empty optional for all of them, so a
    // bad body is told apart from a good one by absence alone.
    const char *bodies[] = {
        "",
        "   ",
        "Service Unavailable",
        "<html><body>502</body></html>",
        "[]",
        "[{\"status\":200}]",
        "42",
        "\"text\"",
        "null",
        "true",
        "{",
        "{\"status\":200",
        "{\"status\":200} trailing",
        "{\"status\":200,}",
        "\xff\xfe{}",
        "{\"status\":1e400}", // beyond double range: the parser rejects the whole body
    };
    // SCOPED_TRACE adds the body to any failure message, so a failing row is named without a
    // separate assertion per body.
    for (const char *body : bodies) {
        const QByteArray bytes(body);
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_FALSE(decodeRecord<RegisterReply>(bytes));
        EXPECT_FALSE(decodeRecord<LinkReply>(bytes));
        EXPECT_FALSE(decodeRecord<StringResponse>(bytes));
        EXPECT_FALSE(decodeRecord<OauthInformation>(bytes));
        // The same bytes passed as a QString must fail the same way, so the text form of the call
        // is held to the rule as well as the byte form.
        EXPECT_FALSE(decodeRecord<RegisterReply>(QString::fromUtf8(bytes)));
    }
    // An empty object is a record with every field absent, equal to a default-constructed one.
    EXPECT_EQ(decodeRecord<StringResponse>(QByteArray("{}")), StringResponse{});
    // Whitespace around the object is accepted, unlike the text after the object in the list
    // above, and the result still equals a reply with every field absent.
    EXPECT_EQ(decodeRecord<RegisterReply>(QByteArray(" {} ")), RegisterReply{});
}

// The envelope reads "message" twice: a text goes to `error`, an object to the payload.
TEST(RecordDecoding, EnvelopeSplitsMessageIntoErrorOrPayload)
{
    // A text under "message" with status 503. The body also has its own "error" key, but the test
    // expects `error` to hold the message text, not that key's value.
    const auto outOfService = decodeRecord<RegisterReply>(
        QByteArray(R"({"status":503,"message":"Service is under maintenance","path":"/users",)"
                   R"("timestamp":"2024-05-01T10:00:00Z","error":"Service Unavailable"})"));
    ASSERT_TRUE(outOfService);
    EXPECT_EQ(outOfService->status, 503);
    EXPECT_EQ(outOfService->error, QStringLiteral("Service is under maintenance"));
    // The payload slot stays absent because the text went to `error`; a reply never has both
    // filled from one "message".
    EXPECT_FALSE(outOfService->message);
    EXPECT_EQ(outOfService->path, QStringLiteral("/users"));
    EXPECT_EQ(outOfService->timestamp, QStringLiteral("2024-05-01T10:00:00Z"));

    // An object under "message" becomes the Register payload. This body spells the link list
    // "links", which the decoder skips.
    const auto registered = decodeRecord<RegisterReply>(QByteArray(
        R"({"status":200,"message":{"config":{"recordingMode":"full"},"oauthInformation":{"access_token":"a"},)"
        R"("links":[{"href":"/users/1"}]}})"));
    ASSERT_TRUE(registered);
    EXPECT_FALSE(registered->error);
    ASSERT_TRUE(registered->message);
    ASSERT_TRUE(registered->message->config);
    EXPECT_EQ(registered->message->config->recordingMode, RecordingMode::full);
    ASSERT_TRUE(registered->message->oauthInformation);
    EXPECT_EQ(registered->message->oauthInformation->accessToken, QStringLiteral("a"));
    EXPECT_FALSE(registered->message->links) << "only \"_links\" is read";

    // The same envelope with a different payload type: the object under "message" is decoded as a
    // LivenessLink.
    const auto link = decodeRecord<LinkReply>(QByteArray(R"({"status":200,"message":{"link":"ws://127.0.0.1:9/s"}})"));
    ASSERT_TRUE(link && link->message);
    EXPECT_EQ(link->message->link, QStringLiteral("ws://127.0.0.1:9/s"));

    // Neither text nor object: both stay absent; "error" and other letter cases are never read.
    for (const char *body : {R"({"message":null})", R"({"message":["x"]})", R"({"message":7})",
                             R"({"error":"x","Message":"y","MESSAGE":{}})"}) {
        SCOPED_TRACE(body);
        // Each body is still a JSON object, so the reply decodes. Only the two fields fed by
        // "message" stay empty. The last body shows that an "error" key is not copied into `error`
        // and that keys match only in their exact letter case.
        const auto reply = decodeRecord<RegisterReply>(QByteArray(body));
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->error);
        EXPECT_FALSE(reply->message);
    }
}

// One case per field rule, checked on the Config record, which has every field type.
struct ConfigCase {
    // Used as the test instance name by the naming lambda below, so it must hold only characters
    // gtest allows in a name.
    const char *name;
    const char *json;
    std::function<void(Config &)> expect; // fills in what the decoded record should hold
};

// Runs DecodesByTheFieldRules once for each entry of configCases.
class ConfigFieldTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFieldTest, DecodesByTheFieldRules)
{
    const ConfigCase &c = GetParam();
    // The expected record starts default-constructed with every field absent. A case whose lambda
    // does nothing therefore asserts that the JSON leaves every field absent while decoding the
    // record itself still succeeds.
    Config expected;
    c.expect(expected);
    const auto decoded = decodeRecord<Config>(QByteArray(c.json));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, expected) << c.json;
}

// A value of the wrong type, outside the range or in the wrong letter case drops only its own
// field, never the whole record. Whole numbers must be integral and fit in qint64, flags must be
// JSON booleans, and recordingMode must match one of its wire strings exactly.
const ConfigCase configCases[] = {
    {"ModeFull", R"({"recordingMode":"full"})", [](Config &c) { c.recordingMode = RecordingMode::full; }},
    {"ModeCompact", R"({"recordingMode":"compact"})", [](Config &c) { c.recordingMode = RecordingMode::compact; }},
    {"ModeVideo", R"({"recordingMode":"video"})", [](Config &c) { c.recordingMode = RecordingMode::video; }},
    {"ModeOtherCase", R"({"recordingMode":"Video"})", [](Config &) {}},
    {"ModePadded", R"({"recordingMode":" full"})", [](Config &) {}},
    {"ModeNumber", R"({"recordingMode":2})", [](Config &) {}},
    {"ModeUnknown", R"({"recordingMode":"hybrid"})", [](Config &) {}},
    {"RecordingTimeInteger", R"({"livenessRecordingTime":8})", [](Config &c) { c.livenessRecordingTime = 8.0; }},
    {"RecordingTimeFraction", R"({"livenessRecordingTime":7.5})", [](Config &c) { c.livenessRecordingTime = 7.5; }},
    {"RecordingTimeText", R"({"livenessRecordingTime":"8"})", [](Config &) {}},
    {"WholeNumber", R"({"coefficientSkip":3,"initialSkip":0,"minimumSkip":-2})",
     [](Config &c) {
         // Zero and negative values are kept as sent; only the type and the range decide.
         c.coefficientSkip = 3;
         c.initialSkip = 0;
         c.minimumSkip = -2;
     }},
    {"WholeNumberBeyondDoublePrecision", R"({"recordingProfile":9007199254740993})",
     [](Config &c) { c.recordingProfile = 9007199254740993LL; }},
    {"WholeNumberLimits", R"({"initialSkip":9223372036854775807,"minimumSkip":-9223372036854775808})",
     [](Config &c) {
         // Both ends of qint64 decode exactly. One past the maximum, 9223372036854775808, leaves
         // the field absent in the WholeNumberBeyond64Bits case, so the range check includes the
         // limits and nothing beyond them.
         c.initialSkip = std::numeric_limits<qint64>::max();
         c.minimumSkip = std::numeric_limits<qint64>::min();
     }},
    {"WholeNumberIntegralInFloatingForm", R"({"coefficientSkip":3.0,"initialSkip":2e1})",
     [](Config &c) {
         // 3.0 and 2e1 are integral values written in floating form, so they are taken as 3 and
         // 20; 3.5 in the next case is refused.
         c.coefficientSkip = 3;
         c.initialSkip = 20;
     }},
    {"WholeNumberWithFraction", R"({"coefficientSkip":3.5})", [](Config &) {}},
    {"WholeNumberBeyond64Bits", R"({"coefficientSkip":9223372036854775808,"initialSkip":-1e19,"minimumSkip":1e300})",
     [](Config &) {}},
    {"WholeNumberFromTextOrFlag", R"({"coefficientSkip":"3","initialSkip":true})", [](Config &) {}},
    {"FlagTrueFalse", R"({"pongFailureStrategy":false})", [](Config &c) { c.pongFailureStrategy = false; }},
    {"FlagFromNumberOrText", R"({"pongFailureStrategy":1})", [](Config &) {}},
    {"NullLeavesAbsent", R"({"coefficientSkip":null,"previewSize":null,"socketTimeOut":null})", [](Config &) {}},
    {"NestedRecords",
     R"({"previewSize":{"height":1280,"width":720.5},"socketTimeOut":{"connect":5,"read":"x"},)"
     R"("httpTimeOutConfig":{"uploadTimeOut":{"connect":10,"write":300},"normalTimeOut":[]}})",
     [](Config &c) {
         // The expected values run height then width, so JSON height 1280 and width 720.5 give
         // {1280.0, 720.5}. The fraction is kept because these fields are doubles.
         c.previewSize = PreviewSize{1280.0, 720.5};
         // "read" is a text where a number belongs, so only that member is dropped. connect
         // survives, and the nested record is present.
         c.socketTimeOut = TimeoutConfig{5.0, std::nullopt, std::nullopt};
         // The outer timeout record is present even though "normalTimeOut" is an array. That
         // member alone stays absent, and uploadTimeOut, with connect 10 and write 300, is the
         // only one filled.
         c.httpTimeOutConfig = HttpTimeOutConfig{};
         c.httpTimeOutConfig->uploadTimeOut = TimeoutConfig{10.0, std::nullopt, 300.0};
     }},
    {"NestedRecordNotAnObject", R"({"previewSize":"1280x720","httpTimeOutConfig":[{}]})", [](Config &) {}},
    {"ListOfRecords", R"({"failureStrategyList":[{"pongPercentThreshold":80,"timeSeconds":5},{}]})",
     [](Config &c) {
         // An empty object is still a valid element and becomes a record with both fields absent.
         // In the cases below, a single non-object or null element drops the whole list.
         c.failureStrategyList = QList<FailureStrategyList>{{80, 5}, {}};
     }},
    {"EmptyList", R"({"failureStrategyList":[]})",
     [](Config &c) { c.failureStrategyList = QList<FailureStrategyList>{}; }},
    {"ListWithNonObjectElement", R"({"failureStrategyList":[{"pongPercentThreshold":80},3]})", [](Config &) {}},
    {"ListWithNullElement", R"({"failureStrategyList":[null]})", [](Config &) {}},
    {"ListNotAnArray", R"({"failureStrategyList":{"pongPercentThreshold":80}})", [](Config &) {}},
    {"KeysMatchExactly", R"({"RecordingMode":"full","livenessrecordingtime":8,"config.minimumSkip":1})",
     [](Config &) {}},
};

// The naming lambda gives each instance the case's name, for example
// Rules/ConfigFieldTest.DecodesByTheFieldRules/ModeFull.
INSTANTIATE_TEST_SUITE_P(Rules, ConfigFieldTest, ::testing::ValuesIn(configCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RecordDecoding, TokenRecord)
{
    // The token keys are snake_case on the wire, apart from additionalInformation. The expected
    // record gives its members in declaration order (access token, extra information, expiry,
    // refresh token, scope, type), not in JSON key order.
    const auto tokens = decodeRecord<OauthInformation>(
        QByteArray(R"({"access_token":"AT","refresh_token":"RT","expires_in":3600,"scope":"read write",)"
                   R"("token_type":"bearer","additionalInformation":{}})"));
    ASSERT_TRUE(tokens);
    EXPECT_EQ(*tokens, (OauthInformation{QStringLiteral("AT"), AdditionalInformation{}, 3600, QStringLiteral("RT"),
                                         QStringLiteral("read write"), QStringLiteral("bearer")}));

    // Digits in a string are no number; extra information must be an object to be present.
    const auto odd = decodeRecord<OauthInformation>(
        QByteArray(R"({"expires_in":"3600","additionalInformation":[],"access_token":12})"));
    // The record decodes but holds nothing: "3600" is a text, [] is no object and 12 is no text,
    // so every field is dropped.
    ASSERT_TRUE(odd);
    EXPECT_EQ(*odd, OauthInformation{});
    const auto filled = decodeRecord<OauthInformation>(QByteArray(R"({"additionalInformation":{"jti":"x","n":[1]}})"));
    ASSERT_TRUE(filled);
    // Any object counts, whatever keys and values it holds; only its presence is checked here.
    EXPECT_TRUE(filled->additionalInformation);
}

TEST(RecordDecoding, FlatReplyAndTextEncodings)
{
    // Decoded from a QString. The unknown "extra" key is ignored. The empty "error" text is
    // present, and the QString() in the expected record compares equal to it.
    const auto reply = decodeRecord<StringResponse>(QStringLiteral(
        R"({"timestamp":"t","status":200,"error":"","message":"امضا ذخیره شد","path":"/file/uploadSignature","extra":{}})"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (StringResponse{QStringLiteral("t"), 200, QString(), QStringLiteral("امضا ذخیره شد"),
                                      QStringLiteral("/file/uploadSignature")}));
    // Escaped characters arrive decoded, the same as from the raw bytes.
    const auto escaped = decodeRecord<StringResponse>(QByteArray(R"({"message":"\u0627\u0645\u0636\u0627 \"ok\""})"));
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->message, QStringLiteral("امضا \"ok\""));
}

// A realistic registration reply, every record and field of it.
TEST(RecordDecoding, RegistrationReplyDecodesCompletely)
{
    // One body reaches every record type: HAL links under "_links", a full Config, tokens, and a
    // user with date objects, a log list, an empty result list and roles that hold privileges.
    const QByteArray body = R"({
      "timestamp": "2024-05-01T10:00:00.123+0000", "status": 200, "path": "/users",
      "message": {
        "_links": [
          {"href": "http://127.0.0.1:8080/users/42", "rel": "self", "templated": false},
          {"deprecation": "d", "href": "/users/{id}", "hreflang": "fa", "media": "m", "rel": "item",
           "templated": true, "title": "User", "type": "application/hal+json"}
        ],
        "config": {
          "coefficientSkip": 2, "initialSkip": 3, "minimumSkip": 1, "livenessRecordingTime": 5,
          "pongFailureStrategy": true, "recordingMode": "compact", "recordingProfile": 1,
          "previewSize": {"height": 640, "width": 480},
          "socketTimeOut": {"connect": 10, "read": 30, "write": 30},
          "failureStrategyList": [{"pongPercentThreshold": 50, "timeSeconds": 10}],
          "httpTimeOutConfig": {
            "identifyTimeOut": {"connect": 20, "read": 60, "write": 60},
            "livenessTimeOut": {"connect": 20, "read": 90, "write": 90},
            "normalTimeOut": {"connect": 10, "read": 30, "write": 30},
            "registerTimeOut": {"connect": 10, "read": 30, "write": 30},
            "uploadTimeOut": {"connect": 10, "read": 300, "write": 300}
          }
        },
        "oauthInformation": {"access_token": "eyJhbGciOi.a.b", "refresh_token": "eyJhbGciOi.r.s",
                             "expires_in": 299, "scope": "read write", "token_type": "bearer",
                             "additionalInformation": {"jti": "8f1c"}},
        "user": {
          "approved": true, "locked": false, "nationalCode": "0499370899", "nationalCardSerialNumber": "1A23456789",
          "createdAt": {"date": 1, "day": 3, "hours": 10, "minutes": 0, "month": 4, "nanos": 123000000,
                        "seconds": 0, "time": 1714557600123, "timezoneOffset": -210, "year": 124},
          "updatedAt": {"time": 9007199254740993},
          "logs": [{"id": 7, "status": 1, "result": "ACCEPTED", "faceResult": "MATCH",
                    "livenessResult": "LIVE", "error": "", "createdAt": {"year": 124}}],
          "results": [],
          "roles": [{"id": 1, "name": "ROLE_USER", "users": ["0499370899"],
                     "privileges": [{"id": 5, "name": "READ", "roles": ["ROLE_USER"]}]}]
        }
      }
    })";

    Register expected;
    // The Link members run deprecation, href, hreflang, media, rel, templated, title, type, as the
    // second entry shows. Keys missing from the first entry stay nullopt.
    expected.links = QList<Link>{
        Link{std::nullopt, QStringLiteral("http://127.0.0.1:8080/users/42"), std::nullopt, std::nullopt,
             QStringLiteral("self"), false, std::nullopt, std::nullopt},
        Link{QStringLiteral("d"), QStringLiteral("/users/{id}"), QStringLiteral("fa"), QStringLiteral("m"),
             QStringLiteral("item"), true, QStringLiteral("User"), QStringLiteral("application/hal+json")},
    };
    // emplace fills the optional in place and returns a reference, so the following lines set the
    // Config held inside `expected`.
    Config &config = expected.config.emplace();
    config.coefficientSkip = 2;
    config.initialSkip = 3;
    config.minimumSkip = 1;
    config.livenessRecordingTime = 5.0;
    config.pongFailureStrategy = true;
    config.recordingMode = RecordingMode::compact;
    config.recordingProfile = 1;
    config.previewSize = PreviewSize{640.0, 480.0};
    config.socketTimeOut = TimeoutConfig{10.0, 30.0, 30.0};
    config.failureStrategyList = QList<FailureStrategyList>{{50, 10}};
    // The members run identify, liveness, normal, register, upload, which the distinct connect and
    // read values in the body confirm.
    config.httpTimeOutConfig = HttpTimeOutConfig{TimeoutConfig{20.0, 60.0, 60.0}, TimeoutConfig{20.0, 90.0, 90.0},
                                                 TimeoutConfig{10.0, 30.0, 30.0}, TimeoutConfig{10.0, 30.0, 30.0},
                                                 TimeoutConfig{10.0, 300.0, 300.0}};
    // The expected extra information is an empty AdditionalInformation. The decoded one, read from
    // an object with a "jti" key, must still compare equal to it.
    expected.oauthInformation =
        OauthInformation{QStringLiteral("eyJhbGciOi.a.b"), AdditionalInformation{},      299,
                         QStringLiteral("eyJhbGciOi.r.s"), QStringLiteral("read write"), QStringLiteral("bearer")};
    User &user = expected.user.emplace();
    user.approved = true;
    user.locked = false;
    user.nationalCode = QStringLiteral("0499370899");
    user.nationalCardSerialNumber = QStringLiteral("1A23456789");
    // The members follow the body's key order from date to year. time needs the LL suffix because
    // it exceeds 32 bits.
    user.createdAt = CreatedAt{1, 3, 10, 0, 4, 123000000, 0, 1714557600123LL, -210, 124};
    // Only time is sent for updatedAt, and it is beyond double precision, so it must arrive as the
    // exact whole number.
    user.updatedAt.emplace().time = 9007199254740993LL;
    // The members run createdAt, error, faceResult, id, livenessResult, result, status. The empty
    // "error" text is present as an empty string, not absent.
    Logs log{
        std::nullopt, QString(), QStringLiteral("MATCH"), 7, QStringLiteral("LIVE"), QStringLiteral("ACCEPTED"), 1};
    log.createdAt.emplace().year = 124;
    user.logs = QList<Logs>{log};
    // An empty JSON array gives a present, empty list, not an absent one.
    user.results = QList<Results>{};
    // Roles holds id, name, privileges and users, and each privilege holds id, name and its role
    // names.
    user.roles =
        QList<Roles>{Roles{1, QStringLiteral("ROLE_USER"),
                           QList<Privileges>{{5, QStringLiteral("READ"), QStringList{QStringLiteral("ROLE_USER")}}},
                           QStringList{QStringLiteral("0499370899")}}};

    const auto reply = decodeRecord<RegisterReply>(body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->path, QStringLiteral("/users"));
    EXPECT_EQ(reply->timestamp, QStringLiteral("2024-05-01T10:00:00.123+0000"));
    // Absent because "message" was an object, not a text.
    EXPECT_FALSE(reply->error);
    ASSERT_TRUE(reply->message);
    // Field by field first, so a failure names the record that differs.
    EXPECT_EQ(reply->message->links, expected.links);
    EXPECT_EQ(reply->message->config, expected.config);
    EXPECT_EQ(reply->message->oauthInformation, expected.oauthInformation);
    EXPECT_EQ(reply->message->user, expected.user);
    EXPECT_EQ(*reply->message, expected);
}

// Lists inside nested records are all-or-nothing on their own; a bad list never spoils its parent.
TEST(RecordDecoding, BadNestedListsStayAbsentAlone)
{
    // logs has a text element, results is an object instead of an array, roles[0].users has a
    // number and the privilege's roles has a null. Each of these lists is dropped on its own,
    // while the records around them survive.
    const auto user = decodeRecord<User>(
        QByteArray(R"({"nationalCode":"0499370899","logs":[{"id":1},"x"],"results":{},)"
                   R"("roles":[{"id":1,"users":["a",2],"privileges":[{"id":5,"roles":["r",null]}]}]})"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->nationalCode, QStringLiteral("0499370899"));
    EXPECT_FALSE(user->logs);
    EXPECT_FALSE(user->results);
    ASSERT_TRUE(user->roles);
    ASSERT_EQ(user->roles->size(), 1);
    const Roles &role = user->roles->first();
    EXPECT_EQ(role.id, 1);
    EXPECT_FALSE(role.users);
    ASSERT_TRUE(role.privileges);
    ASSERT_EQ(role.privileges->size(), 1);
    EXPECT_EQ(role.privileges->first().id, 5);
    EXPECT_FALSE(role.privileges->first().roles);
}

TEST(RecordDecoding, RecordingModeWireStrings)
{
    for (RecordingMode mode : {RecordingMode::full, RecordingMode::compact, RecordingMode::video})
        EXPECT_EQ(recordingModeFromRawValue(rawValue(mode)), mode);
    EXPECT_EQ(rawValue(RecordingMode::compact), QStringLiteral("compact"));
    // Letter case must match exactly, as in the ModeOtherCase field test. The empty text maps to
    // no mode.
    EXPECT_FALSE(recordingModeFromRawValue(QStringLiteral("FULL")));
    EXPECT_FALSE(recordingModeFromRawValue(QString()));
}

} // namespace
} // namespace kelvo
