// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/Accessibility.h"

#include "i18n/Localized.h"
#include "ui/controls/ImageView.h"
#include "ui/theme/Assest.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTimer>

#include <utility>

namespace kelvo {

namespace {

// Dynamic properties that say how a widget is presented to assistive technology.
const char *const roleProperty = "kelvoAccessibleRole";
// Dynamic properties set by the functions below and read back by DescribedWidget when a screen
// reader asks.
const char *const titleProperty = "kelvoAccessibleTitle";
const char *const keyProperty = "kelvoAccessibleKey";
const char *const decorativeProperty = "kelvoAccessibleDecorative";
// Object name of the single announcer widget kept under each context in announce().
const char *const announcerName = "kelvoAnnouncement";

// Only labels and buttons have a visible text; any other widget gives an empty string.
QString visibleText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return QString();
}

// A widget whose name comes from a title label or a string-table key, read when asked.
class DescribedWidget : public QAccessibleWidget {
public:
    DescribedWidget(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // The name is resolved on every request, in this order: an explicit accessible name, then the
    // title label's text, then the localised key, then a button's visible text. Example:
    // RecorderButton sets a key with nameByKey, so it keeps that name while its title shows the
    // countdown.
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QWidget *w = widget();
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        QString name;
        // A null title, or an object that is not a QLabel, casts to null and is skipped.
        if (const auto *title = qobject_cast<QLabel *>(w->property(titleProperty).value<QObject *>()))
            name = title->text();
        const QString key = w->property(keyProperty).toString();
        if (name.isEmpty() && !key.isEmpty())
            name = localized(key);
        if (name.isEmpty() && role() == QAccessible::Button)
            name = visibleText(w);
        return name;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A decorative widget is reported invisible, so screen readers pass over it.
        if (widget()->property(decorativeProperty).toBool())
            s.invisible = true;
        // Dialog and alert roles are always reported as modal.
        if (role() == QAccessible::Dialog || role() == QAccessible::AlertMessage)
            s.modal = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Buttons always list the press action, first and only once.
        if (role() == QAccessible::Button && !names.contains(pressAction()))
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        // For a QAbstractButton, press goes through click(), so it emits the same signals as a
        // real press; any other action or widget gets the default handling.
        if (actionName == pressAction()) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget())) {
                button->click();
                return;
            }
        }
        QAccessibleWidget::doAction(actionName);
    }
};

// Returning nullptr for non-widgets and for widgets without a role lets Qt use its own interfaces
// for them; the role is stored as an int.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    return new DescribedWidget(widget, QAccessible::Role(role.toInt()));
}

void setRole(QWidget *widget, QAccessible::Role role)
{
    // The role is stored as an int, the form factory() reads back. The cached interface is then
    // deleted, so the next query goes through factory() again.
    widget->setProperty(roleProperty, int(role));
    // An interface made before the role was set would keep the old role.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

} // namespace

void Accessibility::install()
{
    static bool installed = false;
    // std::exchange returns the old value: the first call sets the flag and installs the factory;
    // every later call returns here.
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(factory);
}

void Accessibility::describeContainer(QWidget *container, QAccessible::Role role, QLabel *title,
                                      const QString &fallbackKey)
{
    if (!container)
        return;
    install();
    // A name equal to the object name counts as no name and is cleared, so the title or key
    // decides.
    if (container->accessibleName() == container->objectName())
        container->setAccessibleName(QString());
    // The title may be null; the fallback key then names the container.
    container->setProperty(titleProperty, QVariant::fromValue(static_cast<QObject *>(title)));
    container->setProperty(keyProperty, fallbackKey);
    setRole(container, role);
}

void Accessibility::nameByKey(QWidget *widget, const QString &key)
{
    if (!widget)
        return;
    install();
    // The explicit name is cleared and decorative is reset, so the key decides the name even on a
    // widget that was marked decorative before.
    widget->setAccessibleName(QString());
    widget->setProperty(keyProperty, key);
    widget->setProperty(decorativeProperty, false);
    const bool button = qobject_cast<QAbstractButton *>(widget) != nullptr;
    // Buttons get the Button role, which gives them the press action and the visible-text
    // fallback; any other widget becomes a Graphic.
    setRole(widget, button ? QAccessible::Button : QAccessible::Graphic);
}

void Accessibility::markDecorative(QWidget *widget)
{
    if (!widget)
        return;
    install();
    widget->setAccessibleName(QString());
    widget->setProperty(decorativeProperty, true);
    // Set after the property, so the new interface reports the widget invisible from the start.
    setRole(widget, QAccessible::Graphic);
}

void Accessibility::review(QWidget *root)
{
    if (!root)
        return;
    install();
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // The root is checked too, before its descendants.
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        // Only a non-empty name equal to the object name is cleared; real names set in code or
        // forms stay.
        if (!widget->accessibleName().isEmpty() && widget->accessibleName() == widget->objectName())
            widget->setAccessibleName(QString());
        if (auto *image = qobject_cast<ImageView *>(widget)) {
            // An image with a description key is named by it; one without is marked decorative.
            const QString key = Assest::descriptionKey(image->image());
            if (key.isEmpty())
                markDecorative(image);
            else
                nameByKey(image, key);
        }
    }
}

void Accessibility::announce(QWidget *context, const QString &text)
{
    if (!context || text.isEmpty())
        return;
    install();
    // Only direct children are searched, so each context has at most one announcer, created once:
    // 1×1 at the origin, with no focus and no mouse input.
    auto *announcer = context->findChild<QWidget *>(QString::fromLatin1(announcerName), Qt::FindDirectChildrenOnly);
    if (!announcer) {
        announcer = new QWidget(context);
        announcer->setObjectName(QString::fromLatin1(announcerName));
        announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
        announcer->setFocusPolicy(Qt::NoFocus);
        announcer->setGeometry(0, 0, 1, 1);
        setRole(announcer, QAccessible::Notification);
    }
    // Lowered below its siblings, so it never covers anything visible.
    announcer->lower();
    // A notification that appears is read by screen readers; the same one shown again with new
    // words is read again.
    announcer->hide();
    announcer->setAccessibleName(text);
    // While the context is hidden the announcer stays hidden and nothing is read; the text is
    // still kept as its name.
    if (context->isVisible())
        announcer->show();
}

} // namespace kelvo
