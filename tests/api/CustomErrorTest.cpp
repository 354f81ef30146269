// SPDX-License-Identifier: Apache-2.0
#include "api/Error.h"

#include "i18n/LanguageManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// What the user is shown for a CustomError: a message key is looked up in the current language,
// a text that is no key (a server text, or a key's text already looked up) comes back as is.
// `description` always stays the reason.
TEST(CustomError, ShowsKeysInTheCurrentLanguageAndOtherTextsUnchanged)
{
    test::SettingsSandbox settings;
    struct Case {
        Languages language;
        QString reason;
        QString shown;
    };
    const QString english = QStringLiteral("Could not reach the server. Please try again.");
    const QString persian = QStringLiteral("ارتباط با سرور برقرار نشد. لطفاً دوباره تلاش کنید.");
    const QString serverText = QStringLiteral("کد ملی در سامانه ثبت نشده است");
    const Case cases[] = {
        {Languages::en, QStringLiteral("COMMUNICATION_ERROR"), english},
        {Languages::fa, QStringLiteral("COMMUNICATION_ERROR"), persian},
        {Languages::en, QStringLiteral("UNKNOWN_ERROR"), QStringLiteral("Something went wrong. Please try again.")},
        {Languages::en, english, english}, // a key's text, already looked up
        {Languages::fa, persian, persian},
        {Languages::fa, serverText, serverText}, // a server text
        {Languages::en, QStringLiteral("communication_error"), QStringLiteral("communication_error")},
        {Languages::en, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        LanguageManager::shared().setCurrentLanguage(c.language);
        const CustomError error(c.reason);
        EXPECT_EQ(error.description(), c.reason);
        EXPECT_EQ(error.errorDescription(), c.shown);
        EXPECT_EQ(Error(error).localizedDescription(), c.shown);
    }
}

TEST(Error, CarriesEitherKindAndDescribesIt)
{
    const Error custom(CustomError(QStringLiteral("Rejected by server")));
    ASSERT_TRUE(custom.isCustom());
    EXPECT_FALSE(custom.isHttp());
    EXPECT_EQ(custom.custom()->reason, QStringLiteral("Rejected by server"));
    EXPECT_EQ(custom.http(), nullptr);

    HttpError status;
    status.kind = HttpError::Kind::UnacceptableStatus;
    status.statusCode = 401;
    const Error http(status);
    ASSERT_TRUE(http.isHttp());
    EXPECT_EQ(http.custom(), nullptr);
    EXPECT_EQ(http.http()->statusCode, 401);
    EXPECT_TRUE(http.localizedDescription().contains(QStringLiteral("401")));

    HttpError transport;
    transport.detail = QStringLiteral("Connection refused");
    EXPECT_TRUE(Error(transport).localizedDescription().contains(transport.detail));
}

} // namespace
} // namespace kelvo
