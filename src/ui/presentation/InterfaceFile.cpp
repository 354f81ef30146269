// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/InterfaceFile.h"

#include "ui/presentation/Pin.h"
#include "ui/presentation/SwizzledAwakeFromNib.h"

#include <QFile>
#include <QHash>
#include <QUiLoader>
#include <QWidget>

namespace kelvo {

namespace {

// The registry is a function-local static, built on first use, so registrations made during static
// initialisation still find it.
QHash<QString, InterfaceFile::Factory> &factories()
{
    static QHash<QString, InterfaceFile::Factory> registry;
    return registry;
}

class Loader : public QUiLoader {
public:
    QWidget *createWidget(const QString &className, QWidget *parent, const QString &name) override
    {
        // Registered class names use their factory; anything else falls back to QUiLoader's own
        // widgets.
        const auto factory = factories().constFind(className);
        if (factory == factories().constEnd())
            return QUiLoader::createWidget(className, parent, name);
        QWidget *widget = (*factory)(parent);
        // The factory only receives the parent, so the form's object name is applied here; a
        // factory returning nullptr passes that on.
        if (widget)
            widget->setObjectName(name);
        return widget;
    }
};

void awaken(QWidget *form)
{
    // The form itself is woken first, then every descendant (findChildren is recursive);
    // dynamic_cast reaches the NibAwakable side of a widget.
    if (auto *awakable = dynamic_cast<NibAwakable *>(form))
        awakable->awakeFromNib();
    for (QWidget *child : form->findChildren<QWidget *>()) {
        if (auto *awakable = dynamic_cast<NibAwakable *>(child))
            awakable->awakeFromNib();
    }
}

} // namespace

QString InterfaceFile::resourcePath(const QString &name)
{
    // For example, "LoginView" gives ":/kelvo/ui/LoginView.ui".
    return QStringLiteral(":/kelvo/ui/%1.ui").arg(name);
}

bool InterfaceFile::exists(const QString &name)
{
    // An empty name is false without touching the resources.
    return !name.isEmpty() && QFile::exists(resourcePath(name));
}

QWidget *InterfaceFile::load(const QString &name, QWidget *parent)
{
    QFile file(resourcePath(name));
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    Loader loader;
    QWidget *form = loader.load(&file, parent);
    if (!form)
        return nullptr;
    // NibAwakable views are woken before swizzledAwakeFromNib runs on the form.
    awaken(form);
    swizzledAwakeFromNib(form);
    return form;
}

void InterfaceFile::registerClass(const QString &className, Factory factory)
{
    // insert overwrites an existing entry, which is how a later registration replaces an earlier
    // one.
    factories().insert(className, std::move(factory));
}

QWidget *fromNib(QWidget *view)
{
    if (!view)
        return nullptr;
    // The form name is the class name without its namespace, for example kelvo::LoginView →
    // "LoginView".
    QWidget *content = InterfaceFile::load(typeName(view->metaObject()->className()), view);
    if (content)
        pin(content, view, PinPlacement::Edges);
    return content;
}

QString typeName(const char *qualifiedClassName)
{
    const QString name = QString::fromLatin1(qualifiedClassName);
    // lastIndexOf strips every namespace level: "a::b::C" gives "C".
    const qsizetype separator = name.lastIndexOf(QLatin1String("::"));
    return separator < 0 ? name : name.mid(separator + 2);
}

namespace {

QStringList &missed()
{
    static QStringList outlets;
    return outlets;
}

} // namespace

void InterfaceFile::noteMissingOutlet(const QObject *owner, const QString &name, const char *type)
{
    const QString who = owner ? typeName(owner->metaObject()->className()) : QStringLiteral("?");
    // An entry reads like "LoginView.okButton: QPushButton"; a null owner shows as "?".
    missed().append(who + QLatin1Char('.') + name + QStringLiteral(": ") + typeName(type));
}

QStringList InterfaceFile::missingOutlets()
{
    // This returns a copy, so later misses or a clear do not change what the caller holds.
    return missed();
}

void InterfaceFile::clearMissingOutlets()
{
    missed().clear();
}

} // namespace kelvo
