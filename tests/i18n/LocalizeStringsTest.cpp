// SPDX-License-Identifier: Apache-2.0
#include "LanguageFixture.h"
#include "MessageKeys.h"

#include "i18n/Localized.h"

#include <thread>

using namespace kelvo;

// Every test here makes its first use of a value with English current, so whichever runs first,
// each value is the English text of its key.
TEST_F(LanguageFixture, EveryValueIsTheTextOfItsKey)
{
    manager.setCurrentLanguage(Languages::en);
    for (const MessageKey &entry : messageKeys())
        EXPECT_EQ(entry.value(), localized(entry.key)) << entry.name;
    EXPECT_EQ(LocalizeStrings::Capture::notes().size(), 4);
}

TEST_F(LanguageFixture, AValueIsResolvedOnceAndKeptAcrossLanguageChanges)
{
    manager.setCurrentLanguage(Languages::en);
    const QString english = localized(QStringLiteral("CAPTUERING"));

    std::vector<const QString *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &LocalizeStrings::Recordering::captuering(); });
    for (std::thread &thread : threads)
        thread.join();
    for (const QString *value : seen) {
        EXPECT_EQ(value, seen.front());
        EXPECT_EQ(*value, english);
    }

    manager.setLanguage(Languages::fa);
    EXPECT_NE(localized(QStringLiteral("CAPTUERING")), english);
    EXPECT_EQ(LocalizeStrings::Recordering::captuering(), english);
}
