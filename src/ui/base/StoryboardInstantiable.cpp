// SPDX-License-Identifier: Apache-2.0
#include "ui/base/StoryboardInstantiable.h"

namespace kelvo {

namespace {

// The single registry of every storyboard; as a function-local static it is built on first use, so
// a registration made during another static initializer still finds it ready.
QHash<QString, Storyboard> &storyboards()
{
    static QHash<QString, Storyboard> registry;
    return registry;
}

QString keyOf(const QString &name, const QString &bundle)
{
    // Example: name "Main" in bundle ":/" gives the key ":/|Main", so the same name in another
    // bundle is a separate entry.
    return bundle + QLatin1Char('|') + name;
}

} // namespace

QString rawValue(StoryBoardName)
{
    return QStringLiteral("Main");
}

void Storyboard::registerStoryboard(const QString &name, const QString &bundle, const QString &initialIdentifier,
                                    QHash<QString, Factory> screens)
{
    Storyboard storyboard;
    storyboard.m_initial = initialIdentifier;
    storyboard.m_screens = std::move(screens);
    // insert replaces an earlier storyboard under the same name and bundle whole; screens are not
    // merged.
    storyboards().insert(keyOf(name, bundle), std::move(storyboard));
}

std::optional<Storyboard> Storyboard::open(const QString &name, const QString &bundle)
{
    const auto found = storyboards().constFind(keyOf(name, bundle));
    if (found == storyboards().constEnd())
        return std::nullopt;
    // Returns a copy, factories included, so a later registration does not change a storyboard
    // already opened.
    return *found;
}

ViewController *Storyboard::instantiateViewController(const QString &identifier) const
{
    const auto factory = m_screens.constFind(identifier);
    // Each call runs the factory again and so gives a new screen; an unknown identifier calls
    // nothing.
    return factory == m_screens.constEnd() ? nullptr : (*factory)();
}

ViewController *Storyboard::instantiateInitialViewController() const
{
    // An initial identifier that names no factory also gives nullptr.
    return instantiateViewController(m_initial);
}

} // namespace kelvo
