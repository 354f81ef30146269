// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo::test {
namespace {

using namespace std::chrono_literals;

// A QML host's own file: the type Verification from "import Kelvo", its properties, and a
// refused start whose error QML reads by its properties.
TEST(QmlModule, AVerificationDeclaredInQmlRunsAndReportsWithoutGlue)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import Kelvo
        Verification {
            property string outcome: ""
            property int runningChanges: 0
            serverUrl: "http://127.0.0.1:1"
            nationalCode: "0013542419"
            serialCode: "9K12345678"
            onRunningChanged: runningChanges += 1
            onFailed: error => outcome = error.codeName + " " + error.code + " " + (error.message.length > 0)
        }
    )",
                      QUrl(QStringLiteral("file:///host/Host.qml")));
    std::unique_ptr<QObject> verification(component.create());
    ASSERT_TRUE(verification) << component.errorString().toStdString();
    EXPECT_EQ(verification->property("serverUrl").toString(), QStringLiteral("http://127.0.0.1:1"));
    EXPECT_FALSE(verification->property("running").toBool());
    EXPECT_EQ(verification->property("stepName").toString(), QStringLiteral("Registration"));

    // Declared in no window: the start is refused, and the refusal comes after start() returned.
    bool started = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(verification.get(), "start", Q_RETURN_ARG(bool, started)));
    EXPECT_FALSE(started);
    EXPECT_EQ(verification->property("outcome").toString(), QString());
    ASSERT_TRUE(waitUntil([&] { return !verification->property("outcome").toString().isEmpty(); }, 5s));
    EXPECT_EQ(verification->property("outcome").toString(), QStringLiteral("Unknown 0 true"));
    EXPECT_EQ(verification->property("runningChanges").toInt(), 0);
    EXPECT_FALSE(verification->property("running").toBool());
}

} // namespace
} // namespace kelvo::test
