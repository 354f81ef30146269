// SPDX-License-Identifier: Apache-2.0
#include "LanguageFixture.h"
#include "MessageKeys.h"

#include "core/Settings.h"
#include "i18n/LocalizeStrings.h"
#include "i18n/Localized.h"
#include "i18n/StringTable.h"

#include <QRegularExpression>

#include <atomic>
#include <thread>

using namespace kelvo;

namespace {

// The leading control character keeps this sentinel apart from any real text. A comparison against
// it therefore tells a missing key apart from a text that is empty or equals the key.
const QString missing = QStringLiteral("\u0001missing");

// The SDK table's text for `key`; `missing` when the table lacks the key.
QString sdkText(Languages language, const QString &key)
{
    // missing is passed as the fallback for an absent key. value_or turns an empty optional into
    // an empty string, which the emptiness checks in the test then reject.
    return StringTable::lookup(StringTable::sdkDirectory(language), QStringLiteral("Localizable"), key, missing)
        .value_or(QString());
}

} // namespace

// Both shipped tables hold every message key, each with a real text in the right script.
TEST(StringTablesTest, EveryKeyHasATextInBothLanguages)
{
    // Any ASCII letter. A Persian text must contain none of them, and an English text may.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    const QRegularExpression arabicScript(QStringLiteral("\\p{Arabic}"));
    // Persian is written with Persian yeh and kaf, never the Arabic letters.
    const QRegularExpression arabicYehOrKaf(QStringLiteral("[\\x{064A}\\x{0643}]"));
    for (const MessageKey &entry : messageKeys()) {
        // The trace names the key on any failure inside the loop, since the loop body streams only
        // the text.
        SCOPED_TRACE(entry.key.toStdString());
        const QString english = sdkText(Languages::en, entry.key);
        const QString persian = sdkText(Languages::fa, entry.key);
        EXPECT_NE(english, missing);
        EXPECT_FALSE(english.trimmed().isEmpty());
        EXPECT_FALSE(english.contains(arabicScript)) << english.toStdString();
        EXPECT_NE(persian, missing);
        EXPECT_FALSE(persian.trimmed().isEmpty());
        // A Persian text equal to its key would pass the other checks, so this comparison is
        // needed to catch it.
        EXPECT_NE(persian, entry.key);
        EXPECT_TRUE(persian.contains(arabicScript)) << persian.toStdString();
        EXPECT_FALSE(persian.contains(latin)) << persian.toStdString();
        EXPECT_FALSE(persian.contains(arabicYehOrKaf)) << persian.toStdString();
    }
}

// One table-driven row: the language to make current, the key, the expected text, and a reason
// that is streamed out on failure.
struct LookupCase {
    Languages language;
    const char *key;
    QString expected;
    const char *why;
};

TEST_F(LanguageFixture, LookupUsesTheHostsTableThenTheSdksThenTheKey)
{
    // The rows trace the lookup order: the host table, then the SDK table, then the key itself.
    // For example, fa/CANCEL misses in the host table and gets the SDK's Persian. Italian has an
    // SDK directory with no table, so only the host's text or the key can come back.
    const LookupCase cases[] = {
        {Languages::en, "CANCEL", QStringLiteral("Cancel"), "the SDK's English table"},
        {Languages::fa, "CANCEL", QStringLiteral("انصراف"), "the host's table lacks the key: the SDK's"},
        {Languages::fa, "ALERT", QStringLiteral("هشدار میزبان"), "the host's table has the key: no hook needed"},
        {Languages::fa, "HOST_GREETING", QStringLiteral("خوش آمدید"), "a key of the host's own"},
        {Languages::en, "HOST_GREETING", QStringLiteral("HOST_GREETING"), "no table has the key"},
        {Languages::de, "HOST_GREETING", QStringLiteral("Willkommen"), "no SDK table: the host's"},
        {Languages::de, "ALERT", QStringLiteral("Achtung"), "no SDK table: the host's text wins"},
        {Languages::de, "RETRY_AGAIN", QStringLiteral("RETRY_AGAIN"), "the host's table lacks the key"},
        {Languages::ja, "ALERT", QStringLiteral("ALERT"), "neither has a table"},
        {Languages::it, "ALERT", QStringLiteral("Attenzione"), "the SDK's directory holds no table: the host's"},
        {Languages::it, "CANCEL", QStringLiteral("CANCEL"),
         "the SDK's directory holds no table, the host's lacks the key"},
        {Languages::en, "", QString(), "an empty key"},
    };
    for (const LookupCase &lookup : cases) {
        // The lookup reads whatever language is current, so each row sets its own language first.
        manager.setCurrentLanguage(lookup.language);
        EXPECT_EQ(localized(QString::fromUtf8(lookup.key)), lookup.expected) << lookup.why;
    }
}

// A text the host set in code shows in every language, before any table; a key it did not set
// keeps its text, and the key's own text comes back once the host's is gone.
TEST_F(LanguageFixture, TextsSetInCodeComeFirstAndFallBack)
{
    // This is read with English current and before any host texts are set, so it is the key's own
    // English text. The restore check near the end compares against it.
    const QString ownRetry = [&] {
        manager.setCurrentLanguage(Languages::en);
        return LocalizeStrings::CommonStrings::retryAgain();
    }();
    // Texts set through setHostValues under textOverridesKey take precedence over every table, in
    // any language.
    Settings::setHostValues(
        {{QString::fromLatin1(textOverridesKey),
          QVariantMap{{QStringLiteral("RETRY_AGAIN"), QStringLiteral("Once more")},
                      {QStringLiteral("ALERT"), QStringLiteral("Heads up")},
                      {QStringLiteral("DON'T_SHAKE_HAND_WHILE_TAKING_PHOTO"), QStringLiteral("Keep still")}}}});
    // Overrides win over the SDK table, over the host table, and in a language with no SDK table.
    // Keys without an override still fall through the usual order.
    const LookupCase cases[] = {
        {Languages::en, "RETRY_AGAIN", QStringLiteral("Once more"), "over the SDK's table"},
        {Languages::fa, "ALERT", QStringLiteral("Heads up"), "over the host's table"},
        {Languages::de, "ALERT", QStringLiteral("Heads up"), "in a language only the host has"},
        {Languages::en, "CANCEL", QStringLiteral("Cancel"), "a key the host did not set"},
        {Languages::ja, "NOWHERE", QStringLiteral("NOWHERE"), "a key nobody has"},
    };
    for (const LookupCase &lookup : cases) {
        manager.setCurrentLanguage(lookup.language);
        EXPECT_EQ(localized(QString::fromUtf8(lookup.key)), lookup.expected) << lookup.why;
    }
    // The texts kept for the screens follow the host's, and let go of them with the run.
    manager.setCurrentLanguage(Languages::en);
    // The cached screen strings pick up overrides, including an entry inside the notes list.
    EXPECT_EQ(LocalizeStrings::CommonStrings::retryAgain(), QStringLiteral("Once more"));
    EXPECT_EQ(LocalizeStrings::Capture::notes().last(), QStringLiteral("Keep still"));
    // Clearing the host values drops the overrides, and the cached strings return to the texts of
    // their own keys.
    Settings::setHostValues({});
    EXPECT_EQ(LocalizeStrings::CommonStrings::retryAgain(), ownRetry);
    EXPECT_NE(LocalizeStrings::Capture::notes().last(), QStringLiteral("Keep still"));
    // Only the host's code sets them: the same map in the settings file is no text.
    Settings::setValue(QString::fromLatin1(textOverridesKey),
                       QVariantMap{{QStringLiteral("CANCEL"), QStringLiteral("x")}});
    // A map written to the settings file under the same key has no effect, so CANCEL still reads
    // the SDK's English text.
    EXPECT_EQ(localized(QStringLiteral("CANCEL")), QStringLiteral("Cancel"));
}

TEST_F(LanguageFixture, InstalledHooksSendEveryLookupToTheHostsTable)
{
    manager.setCurrentLanguage(Languages::fa);
    // With the hooks installed, lookups use only the host's table. ALERT comes from the host,
    // while CANCEL, which the host lacks, returns its key instead of the SDK text.
    installLocalizationHooks();
    EXPECT_EQ(localized(QStringLiteral("ALERT")), QStringLiteral("هشدار میزبان"));
    EXPECT_EQ(localized(QStringLiteral("CANCEL")), QStringLiteral("CANCEL"));
    // customLocaLizedString takes an explicit fallback, which it returns when the host's table
    // lacks the key.
    EXPECT_EQ(customLocaLizedString(QStringLiteral("NOWHERE"), QStringLiteral("fallback")), QStringLiteral("fallback"));

    manager.setCurrentLanguage(Languages::ja);
    // Japanese has no host table, and with no fallback given the key itself is returned.
    EXPECT_EQ(customLocaLizedString(QStringLiteral("ALERT")), QStringLiteral("ALERT"));

    manager.setCurrentLanguage(Languages::fa);
    // Once the hooks are removed, the SDK's Persian table is reached again for CANCEL.
    removeLocalizationHooks();
    EXPECT_EQ(localized(QStringLiteral("CANCEL")), QStringLiteral("انصراف"));
}

TEST_F(LanguageFixture, ConcurrentLookupsAllSeeTheTable)
{
    manager.setCurrentLanguage(Languages::fa);
    const std::vector<MessageKey> keys = messageKeys();
    std::vector<QString> expected;
    for (const MessageKey &entry : keys) {
        // Each expected text is the host's text if it has one, and otherwise the SDK's. This
        // matches the order the lookup uses when no hooks are installed.
        expected.push_back(
            StringTable::find(StringTable::hostDirectory(Languages::fa), QStringLiteral("Localizable"), entry.key)
                .value_or(sdkText(Languages::fa, entry.key)));
    }

    // The counter is atomic because all six threads may increment it at the same time.
    std::atomic_int mismatches{0};
    std::vector<std::thread> threads;
    // Six threads each run 20 rounds over every key, so lookups overlap heavily. Any result that
    // differs from the single-threaded expectation is counted.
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
