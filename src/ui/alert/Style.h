// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QPointer>

#include <functional>
#include <optional>

namespace kelvo {

// The icon of an alert.
class Style {
public:
    enum class Kind { custom, success, failure, info };

    static Style custom(const std::optional<QIcon> &image = std::nullopt) { return Style(Kind::custom, image); }
    static Style success() { return Style(Kind::success); }
    static Style failure() { return Style(Kind::failure); }
    static Style info() { return Style(Kind::info); }

    Kind kind() const { return m_kind; }
    // The image shown: a custom style's own (null when it has none), else the SDK's icon.
    QIcon icon() const;

private:
    explicit Style(Kind kind, std::optional<QIcon> image = std::nullopt) : m_kind(kind), m_image(std::move(image)) {}

    Kind m_kind;
    std::optional<QIcon> m_image;
};

// One button of an alert: its title and what it does once the alert has gone. The handler
// belongs to its context object (the screen that showed the alert, as a rule), as a slot belongs
// to its receiver: once the context has gone, the button only closes the alert.
class AlertAction {
public:
    AlertAction() = default;
    explicit AlertAction(std::optional<QString> title) : title(std::move(title)) {}
    AlertAction(std::optional<QString> title, const QObject *context, std::function<void()> handler)
        : title(std::move(title)), context(context), handler(std::move(handler))
    {
    }

    // Runs the handler, unless there is none or its context has gone.
    void trigger() const
    {
        if (handler && context)
            handler();
    }

    std::optional<QString> title;
    QPointer<const QObject> context;
    std::function<void()> handler;
    // The object name of the action's button, e.g. "okBtn"; set by the screen that builds the
    // alert, so that a script can find it (assistive technology reads the title).
    QString name;
};

} // namespace kelvo
