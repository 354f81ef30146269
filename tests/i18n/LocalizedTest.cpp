// SPDX-License-Identifier: Apache-2.0
#include "LanguageFixture.h"
#include "MessageKeys.h"

#include "i18n/Localized.h"
#include "i18n/StringTable.h"

#include <QRegularExpression>

#include <atomic>
#include <thread>

using namespace kelvo;

namespace {

const QString missing = QStringLiteral("\u0001missing");

// The SDK table's text for `key`; `missing` when the table lacks the key.
QString sdkText(Languages language, const QString &key)
{
    return StringTable::lookup(StringTable::sdkDirectory(language), QStringLiteral("Localizable"), key, missing)
        .value_or(QString());
}

} // namespace

// Both shipped tables hold every message key, each with a real text in the right script.
TEST(StringTablesTest, EveryKeyHasATextInBothLanguages)
{
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    const QRegularExpression arabicScript(QStringLiteral("\\p{Arabic}"));
    // Persian is written with Persian yeh and kaf, never the Arabic letters.
    const QRegularExpression arabicYehOrKaf(QStringLiteral("[\\x{064A}\\x{0643}]"));
    for (const MessageKey &entry : messageKeys()) {
        SCOPED_TRACE(entry.key.toStdString());
        const QString english = sdkText(Languages::en, entry.key);
        const QString persian = sdkText(Languages::fa, entry.key);
        EXPECT_NE(english, missing);
        EXPECT_FALSE(english.trimmed().isEmpty());
        EXPECT_FALSE(english.contains(arabicScript)) << english.toStdString();
        EXPECT_NE(persian, missing);
        EXPECT_FALSE(persian.trimmed().isEmpty());
        EXPECT_NE(persian, entry.key);
        EXPECT_TRUE(persian.contains(arabicScript)) << persian.toStdString();
        EXPECT_FALSE(persian.contains(latin)) << persian.toStdString();
        EXPECT_FALSE(persian.contains(arabicYehOrKaf)) << persian.toStdString();
    }
}

struct LookupCase {
    Languages language;
    const char *key;
    QString expected;
    const char *why;
};

TEST_F(LanguageFixture, LookupUsesTheSdkTableThenTheHostsThenTheKey)
{
    const LookupCase cases[] = {
        {Languages::en, "CANCEL", QStringLiteral("Cancel"), "the SDK's English table"},
        {Languages::fa, "CANCEL", QStringLiteral("انصراف"), "the SDK's Persian table"},
        {Languages::en, "HOST_GREETING", QStringLiteral("HOST_GREETING"),
         "the SDK has this language: the host is not asked"},
        {Languages::de, "HOST_GREETING", QStringLiteral("Willkommen"), "no SDK table: the host's"},
        {Languages::de, "ALERT", QStringLiteral("Achtung"), "no SDK table: the host's text wins"},
        {Languages::de, "RETRY_AGAIN", QStringLiteral("RETRY_AGAIN"), "the host's table lacks the key"},
        {Languages::ja, "ALERT", QStringLiteral("ALERT"), "neither has a table"},
        {Languages::it, "ALERT", QStringLiteral("ALERT"), "the SDK's directory holds no table"},
        {Languages::en, "", QString(), "an empty key"},
    };
    for (const LookupCase &lookup : cases) {
        manager.setCurrentLanguage(lookup.language);
        EXPECT_EQ(localized(QString::fromUtf8(lookup.key)), lookup.expected) << lookup.why;
    }
}

TEST_F(LanguageFixture, InstalledHooksSendEveryLookupToTheHostsTable)
{
    manager.setCurrentLanguage(Languages::fa);
    installLocalizationHooks();
    EXPECT_EQ(localized(QStringLiteral("ALERT")), QStringLiteral("هشدار میزبان"));
    EXPECT_EQ(localized(QStringLiteral("CANCEL")), QStringLiteral("CANCEL"));
    EXPECT_EQ(customLocaLizedString(QStringLiteral("NOWHERE"), QStringLiteral("fallback")), QStringLiteral("fallback"));

    manager.setCurrentLanguage(Languages::ja);
    EXPECT_EQ(customLocaLizedString(QStringLiteral("ALERT")), QStringLiteral("ALERT"));

    manager.setCurrentLanguage(Languages::fa);
    removeLocalizationHooks();
    EXPECT_EQ(localized(QStringLiteral("CANCEL")), QStringLiteral("انصراف"));
}

TEST_F(LanguageFixture, ConcurrentLookupsAllSeeTheTable)
{
    manager.setCurrentLanguage(Languages::fa);
    const std::vector<MessageKey> keys = messageKeys();
    std::vector<QString> expected;
    for (const MessageKey &entry : keys)
        expected.push_back(sdkText(Languages::fa, entry.key));

    std::atomic_int mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    if (localized(keys[i].key) != expected[i])
                        ++mismatches;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
