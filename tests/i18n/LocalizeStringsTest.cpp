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

TEST_F(LanguageFixture, AValueIsResolvedOncePerLanguageAndFollowsTheLanguage)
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

    // A run in another language reads that language's text; the English one handed out before
    // stays valid and unchanged, and is handed out again once English is back.
    manager.setLanguage(Languages::fa);
    const QString persian = localized(QStringLiteral("CAPTUERING"));
    EXPECT_NE(persian, english);
    EXPECT_EQ(LocalizeStrings::Recordering::captuering(), persian);
    EXPECT_EQ(LocalizeStrings::Capture::notes().first(),
              localized(QStringLiteral("THE_LIGHT_DOES_NOT_SHINE_FROM_BEHIND")));
    EXPECT_EQ(*seen.front(), english);
    manager.setLanguage(Languages::en);
    EXPECT_EQ(&LocalizeStrings::Recordering::captuering(), seen.front());
}
