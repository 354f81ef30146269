// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/presentation/ViewController.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace kelvo {

enum class StoryBoardName { main };
QString rawValue(StoryBoardName name); // "Main"

// The host application's own bundle: its resources.
inline const QString mainBundle = QStringLiteral(":/");

// A storyboard: the screens of one name in one bundle, each made by a factory under an
// identifier, one of them the initial screen. Hosts and the SDK register theirs in code.
class Storyboard {
public:
    using Factory = std::function<ViewController *()>;

    static void registerStoryboard(const QString &name, const QString &bundle, const QString &initialIdentifier,
                                   QHash<QString, Factory> screens);
    static std::optional<Storyboard> open(const QString &name, const QString &bundle);

    // A new screen (owned by the caller), nullptr for an unknown identifier.
    ViewController *instantiateViewController(const QString &identifier) const;
    ViewController *instantiateInitialViewController() const;

private:
    QString m_initial;
    QHash<QString, Factory> m_screens;
};

// A screen type made from a storyboard. The type provides `static QString storyboardName()`
// and may provide `static QString storyboardBundle()` (default: the main bundle) and
// `static std::optional<QString> storyboardIdentifier()` (default: none).
template <typename T>
struct StoryboardInstantiable {
    static QString storyboardBundle() { return mainBundle; }
    static std::optional<QString> storyboardIdentifier() { return std::nullopt; }

    // The screen of that identifier if it is a T, else the initial screen if it is a T, else
    // nullptr. The caller owns what it gets.
    static T *instantiate()
    {
        const auto storyboard = Storyboard::open(T::storyboardName(), T::storyboardBundle());
        if (!storyboard)
            return nullptr;
        if (const auto identifier = T::storyboardIdentifier()) {
            ViewController *screen = storyboard->instantiateViewController(*identifier);
            if (T *wanted = qobject_cast<T *>(screen))
                return wanted;
            delete screen;
        }
        ViewController *screen = storyboard->instantiateInitialViewController();
        if (T *wanted = qobject_cast<T *>(screen))
            return wanted;
        delete screen;
        return nullptr;
    }
};

} // namespace kelvo
