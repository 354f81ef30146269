// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace kelvo {

// A view that finishes its set-up once its form has applied its properties (font, texts, sizes),
// the way a control created in code finishes it in its constructor.
class FormAwakable {
public:
    virtual ~FormAwakable() = default;
    virtual void awakeFromForm() = 0;
};

// The SDK's interface files: Qt Designer forms (resources/ui/<name>.ui, named after the type they
// build) that uic compiles into the library. Each form's `Ui::` class lives in the kelvo namespace;
// the SDK's own controls in it are created by the compiled code, through the headers the form names.
class InterfaceFile {
public:
    // Whether the build compiled a form of that name in.
    static bool exists(const QString &name);
    // The names of every form compiled in, sorted.
    static QStringList names();

    // Builds the form `name` as a child of `parent` (nullptr: a top-level widget); nullptr for a
    // name no form has. See load(Form &) for what follows the set-up.
    static QWidget *load(const QString &name, QWidget *parent = nullptr);

    // Builds the compiled form `form` (a `Ui::` class) into a new widget, a child of `parent`
    // (nullptr: a top-level widget); `form`'s members then point at the form's widgets (its
    // outlets). Every FormAwakable in it is woken after the form's properties are set, then the
    // localisation hook (when installed) passes over its texts.
    template <typename Form>
    static QWidget *load(Form &form, QWidget *parent = nullptr)
    {
        auto *view = new QWidget(parent);
        form.setupUi(view);
        finish(view);
        return view;
    }

private:
    static void finish(QWidget *view);
};

// Builds the form named after `view`'s type inside `view`, anchored to its edges, and returns it;
// nothing is added (nullptr) when there is no such form.
QWidget *fromNib(QWidget *view);
// Builds the compiled form `form` inside `view`, anchored to its edges, and returns it.
template <typename Form>
QWidget *fromNib(QWidget *view, Form &form);

// The type name a form is named after: the class name without its namespace.
QString typeName(const char *qualifiedClassName);

// Pins `content` to the edges of `view` (the common part of both fromNib()).
QWidget *pinToEdges(QWidget *content, QWidget *view);

template <typename Form>
QWidget *fromNib(QWidget *view, Form &form)
{
    return pinToEdges(InterfaceFile::load(form, view), view);
}

} // namespace kelvo
