// SPDX-License-Identifier: Apache-2.0
#include "i18n/LanguageManager.h"

#include "core/Log.h"
#include "core/MainQueue.h"
#include "core/Settings.h"
#include "i18n/LocalizationHooks.h"

#include <QMutex>
#include <QMutexLocker>

namespace kelvo {

namespace {

// The setting holding the current language's raw value; currentLanguage() reads it back through
// languageFromRawValue(), so an unset or unknown value reads as Persian.
const QString selectedLanguageKey = QStringLiteral("LanguageManagerSelectedLanguage");
// Written only by setDefaultLanguage(), and its presence alone (not its value) makes every later
// setDefaultLanguage() call return early.
const QString defaultLanguageKey = QStringLiteral("LanguageManagerDefaultLanguage");
// setLanguage() writes a one-element list here holding the raw value, for example ["en-GB"].
const QString preferredLanguagesKey = QStringLiteral("AppleLanguages");

// One mutex guards both hook slots; setLanguage() copies a hook under it and calls the copy after
// the lock is released, so a hook may install a new hook without blocking on this non-recursive
// mutex.
QMutex &hookMutex()
{
    static QMutex mutex;
    return mutex;
}

// Empty until setRootViewControllerHook() installs one; setLanguage() checks for emptiness before
// calling it.
LanguageManager::RootViewControllerHook &rootViewControllerHook()
{
    static LanguageManager::RootViewControllerHook hook;
    return hook;
}

LanguageManager::ContentDirectionHook &contentDirectionHook()
{
    static LanguageManager::ContentDirectionHook hook;
    return hook;
}

} // namespace

LanguageManager &LanguageManager::shared()
{
    // Built on first use; the private constructor and deleted copy keep this the only instance.
    static LanguageManager manager;
    return manager;
}

Languages LanguageManager::currentLanguage() const
{
    return languageFromRawValue(Settings::value(selectedLanguageKey).toString());
}

void LanguageManager::setCurrentLanguage(Languages language)
{
    Settings::setValue(selectedLanguageKey, rawValue(language));
}

Languages LanguageManager::runLanguage() const
{
    // The value is trimmed, so " en " counts as English, while the comparison is exact, so "EN" or
    // "en-GB" runs in Persian.
    const QString chosen = Settings::value(QString::fromLatin1(runLanguageKey)).toString().trimmed();
    return chosen == rawValue(Languages::en) ? Languages::en : Languages::fa;
}

Languages LanguageManager::defaultLanguage() const
{
    const QVariant stored = Settings::value(defaultLanguageKey);
    // Only an invalid variant takes this branch; a stored but unknown text goes on to
    // languageFromRawValue() and reads as Persian.
    if (!stored.isValid()) {
        // A programming error of the host: it reads the default before ever writing one.
        Q_ASSERT_X(false, "LanguageManager::defaultLanguage", "Did you set the default language for the app ?");
        consoleLine(QStringLiteral("Did you set the default language for the app ?"));
        return Languages::fa;
    }
    return languageFromRawValue(stored.toString());
}

void LanguageManager::setDefaultLanguage(Languages language)
{
    // Installed on every call, including calls that then return early because a default already
    // exists.
    installLocalizationHooks();
    if (Settings::contains(defaultLanguageKey))
        return;
    Settings::setValue(defaultLanguageKey, rawValue(language));
    Settings::setValue(selectedLanguageKey, rawValue(language));
    // No root screen is passed, so this applies the direction hook and the preferred-languages
    // list, writes the current language again and skips the root hook.
    setLanguage(language);
}

bool LanguageManager::isRightToLeft() const
{
    return isLanguageRightToLeft(currentLanguage());
}

QLocale LanguageManager::appLocale() const
{
    // For example Languages::fa gives QLocale("fa-IR") and Languages::zhHant gives
    // QLocale("zh-Hant").
    return QLocale(rawValue(currentLanguage()));
}

void LanguageManager::setLanguage(Languages language, QWidget *rootViewController, const Animation &animation)
{
    Q_ASSERT_X(MainQueue::isMainThread(), "LanguageManager::setLanguage", "widgets change on the main thread only");
    // Only the SDK's own screens change direction: the application's direction belongs to the
    // host, whose windows would otherwise turn and stay turned after the SDK has gone.
    ContentDirectionHook directionHook;
    {
        QMutexLocker lock(&hookMutex());
        // Copied under the lock so the hook below runs with the mutex free.
        directionHook = contentDirectionHook();
    }
    if (directionHook)
        directionHook(isLanguageRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight);
    // The direction hook has already run, before any setting changes.
    Settings::setValue(preferredLanguagesKey, QStringList{rawValue(language)});
    setCurrentLanguage(language);
    // Flushes both writes above together.
    Settings::sync();

    // Without a root screen the switch ends here; direction and settings have already changed.
    if (!rootViewController)
        return;
    RootViewControllerHook rootHook;
    {
        QMutexLocker lock(&hookMutex());
        rootHook = rootViewControllerHook();
    }
    if (rootHook)
        rootHook(rootViewController, animation);
}

void LanguageManager::setRootViewControllerHook(RootViewControllerHook hook)
{
    QMutexLocker lock(&hookMutex());
    // An empty function uninstalls the hook, since setLanguage() skips an empty one.
    rootViewControllerHook() = std::move(hook);
}

void LanguageManager::setContentDirectionHook(ContentDirectionHook hook)
{
    QMutexLocker lock(&hookMutex());
    contentDirectionHook() = std::move(hook);
}

bool LanguageManager::isLanguageRightToLeft(Languages language)
{
    // Decided purely by Qt's locale data for the raw value, so a code Qt does not treat as right
    // to left reads as left to right.
    return QLocale(rawValue(language)).textDirection() == Qt::RightToLeft;
}

} // namespace kelvo
