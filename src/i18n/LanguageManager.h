// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "i18n/Languages.h"

#include <QLocale>

#include <chrono>
#include <functional>

class QWidget;

namespace kelvo {

// The process-wide language store. It keeps no state of its own: the current and the default
// language live in the persistent settings (kelvo::Settings), so they survive restarts.
//
// Reads may come from any thread. setLanguage() changes the SDK's screens and runs on the main
// thread. This layer needs no widgets: what a switch does to screens is done through the two hooks
// below, which the presentation layer installs.
class LanguageManager {
public:
    // Called with the snapshot of the window shown during a language switch; it may start
    // animations on it (they should last `switchAnimationDuration`).
    using Animation = std::function<void(QWidget *snapshot)>;
    // The switch to a root screen: lays the window's current look over `root` as a snapshot,
    // makes `root` the root screen of the window in view and removes the snapshot after
    // `switchAnimationDuration`, during which `animation` may animate it.
    using RootViewControllerHook = std::function<void(QWidget *root, const Animation &animation)>;
    // Gives the SDK's screens created from now on a layout direction; installed by the
    // presentation layer.
    using ContentDirectionHook = std::function<void(Qt::LayoutDirection direction)>;

    static constexpr std::chrono::milliseconds switchAnimationDuration{500};

    static LanguageManager &shared();

    // The stored current language; Persian when nothing, or an unknown text, is stored.
    Languages currentLanguage() const;
    // Stores the language's raw value and nothing else (no layout change, no "AppleLanguages").
    void setCurrentLanguage(Languages language);

    // The setting naming the language a verification runs in: "en" for English; unset, or any
    // other text, runs it in Persian.
    static constexpr const char *runLanguageKey = "KelvoLanguage";
    // The language a verification starts in, by that setting.
    Languages runLanguage() const;

    // The stored default language; an unknown stored text gives Persian. Reading it before a
    // default was ever written is a programming error: debug builds stop with "Did you set the
    // default language for the app ?", release builds log that line and answer Persian.
    Languages defaultLanguage() const;
    // Installs the localisation hooks (see LocalizationHooks.h), then, only when no default is
    // stored yet, stores `language` as the default and the current language and switches to it.
    void setDefaultLanguage(Languages language);

    // Whether the current language is written right to left, by the locale data of its raw value.
    bool isRightToLeft() const;
    // A locale made from the current language's raw value.
    QLocale appLocale() const;

    // Switches the SDK to `language`: the layout direction of its screens (ContentDirectionHook;
    // the host's own windows keep theirs), the host's preferred-languages list
    // ("AppleLanguages" = [raw value]) and the current language.
    // With a root screen, the RootViewControllerHook then switches to it; without the hook (no
    // presentation layer in the program) the root screen is left alone.
    void setLanguage(Languages language, QWidget *rootViewController = nullptr, const Animation &animation = {});

    static void setRootViewControllerHook(RootViewControllerHook hook);
    static void setContentDirectionHook(ContentDirectionHook hook);

    LanguageManager(const LanguageManager &) = delete;
    LanguageManager &operator=(const LanguageManager &) = delete;

private:
    LanguageManager() = default;

    static bool isLanguageRightToLeft(Languages language);
};

} // namespace kelvo
