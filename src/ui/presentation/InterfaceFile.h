// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace kelvo {

// A view that finishes its set-up once an interface file has applied its properties (font,
// texts, sizes), the way a control created in code finishes it in its constructor.
class NibAwakable {
public:
    virtual ~NibAwakable() = default;
    virtual void awakeFromNib() = 0;
};

// The SDK's interface files: Qt Designer forms kept in the SDK's resources under
// ":/kelvo/ui/<name>.ui", named after the type they build.
class InterfaceFile {
public:
    using Factory = std::function<QWidget *(QWidget *parent)>;

    static QString resourcePath(const QString &name);
    static bool exists(const QString &name);

    // Builds the form `name` as a child of `parent` (nullptr: a top-level widget); nullptr when
    // there is no such file or it cannot be read. Custom classes named in the form are created
    // through their registered factories (the SDK's own controls are registered by the ui
    // layer's start-up, ui/base/UiStartup.h), every NibAwakable in it is woken after the form's
    // properties are set, and the localisation hook (when installed) passes over its texts.
    static QWidget *load(const QString &name, QWidget *parent = nullptr);

    // The widget of a loaded form that the code of `owner` names (an outlet): the child of `form`
    // called `name`, if it is a T, else nullptr. A miss is noted (missingOutlets()): a form that
    // no longer matches its code fails the test that loads every form.
    template <typename T>
    static T *outlet(const QObject *owner, const QWidget *form, const QString &name)
    {
        T *found = form ? form->findChild<T *>(name) : nullptr;
        if (!found)
            noteMissingOutlet(owner, name, T::staticMetaObject.className());
        return found;
    }
    // Every outlet missed since the last clear, as "Owner.name: Type" (owner without namespace).
    static QStringList missingOutlets();
    static void clearMissingOutlets();

    // Lets forms use `className` (as a promoted widget); a later registration replaces it.
    static void registerClass(const QString &className, Factory factory);
    template <typename T>
    static void registerClass(const QString &className)
    {
        registerClass(className, [](QWidget *parent) -> QWidget * { return new T(parent); });
    }

private:
    static void noteMissingOutlet(const QObject *owner, const QString &name, const char *type);
};

// Builds the form named after `view`'s type inside `view`, pinned to its edges, and returns it;
// nothing is added (nullptr) when there is no such form.
QWidget *fromNib(QWidget *view);

// The type name a form is named after: the class name without its namespace.
QString typeName(const char *qualifiedClassName);

} // namespace kelvo
