#include "i18n/LanguageManager.h"

#include "core/Log.h"
#include "core/MainQueue.h"
#include "core/Settings.h"
#include "i18n/LocalizationHooks.h"

#include <QApplication>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace kelvo {

namespace {

const QString selectedLanguageKey = QStringLiteral("LanguageManagerSelectedLanguage");
const QString defaultLanguageKey = QStringLiteral("LanguageManagerDefaultLanguage");
const QString preferredLanguagesKey = QStringLiteral("AppleLanguages");

QMutex &hookMutex()
{
    static QMutex mutex;
    return mutex;
}

LanguageManager::WindowRootHook &windowRootHook()
{
    static LanguageManager::WindowRootHook hook;
    return hook;
}

LanguageManager::ContentDirectionHook &contentDirectionHook()
{
    static LanguageManager::ContentDirectionHook hook;
    return hook;
}

// The window the user is looking at: the active one, else the root's own window when shown.
QWidget *keyWindow(QWidget *root)
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *window = root->window();
    return window && window->isVisible() ? window : nullptr;
}

} // namespace

LanguageManager &LanguageManager::shared()
{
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

Languages LanguageManager::defaultLanguage() const
{
    const QVariant stored = Settings::value(defaultLanguageKey);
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
    installLocalizationHooks();
    if (Settings::contains(defaultLanguageKey))
        return;
    Settings::setValue(defaultLanguageKey, rawValue(language));
    Settings::setValue(selectedLanguageKey, rawValue(language));
    setLanguage(language);
}

bool LanguageManager::isRightToLeft() const
{
    return isLanguageRightToLeft(currentLanguage());
}

QLocale LanguageManager::appLocale() const
{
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
        directionHook = contentDirectionHook();
    }
    if (directionHook)
        directionHook(isLanguageRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight);
    Settings::setValue(preferredLanguagesKey, QStringList{rawValue(language)});
    setCurrentLanguage(language);
    Settings::sync();

    if (!rootViewController || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QWidget *window = keyWindow(rootViewController);
    if (!window)
        return;
    const QPixmap picture = window->grab();
    if (picture.isNull())
        return;

    // The old look stays on top while the root takes over the window, then goes away.
    auto *snapshot = new QLabel(rootViewController);
    snapshot->setObjectName(QStringLiteral("kelvoLanguageSnapshot"));
    snapshot->setPixmap(picture);
    snapshot->setGeometry(rootViewController->rect());
    snapshot->show();

    WindowRootHook hook;
    {
        QMutexLocker lock(&hookMutex());
        hook = windowRootHook();
    }
    if (hook)
        hook(rootViewController);
    // Taking over the window may have resized the root: cover all of it.
    snapshot->setGeometry(rootViewController->rect());
    snapshot->raise();

    if (animation)
        animation(snapshot);
    QTimer::singleShot(switchAnimationDuration, snapshot, [snapshot] { snapshot->deleteLater(); });
}

void LanguageManager::setWindowRootHook(WindowRootHook hook)
{
    QMutexLocker lock(&hookMutex());
    windowRootHook() = std::move(hook);
}

void LanguageManager::setContentDirectionHook(ContentDirectionHook hook)
{
    QMutexLocker lock(&hookMutex());
    contentDirectionHook() = std::move(hook);
}

bool LanguageManager::isLanguageRightToLeft(Languages language)
{
    return QLocale(rawValue(language)).textDirection() == Qt::RightToLeft;
}

} // namespace kelvo
