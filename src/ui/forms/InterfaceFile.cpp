// SPDX-License-Identifier: Apache-2.0
#include "ui/forms/InterfaceFile.h"

#include "ui/forms/FormRegistry.h"
#include "ui/forms/SwizzledAwakeFromNib.h"
#include "ui/presentation/Anchor.h"

#include <QWidget>

#include <algorithm>

namespace kelvo {

namespace {

// An exact, case-sensitive match against the compiled table; a name no form has gives nullptr.
const CompiledForm *find(const QString &name)
{
    const auto forms = compiledForms();
    const auto found = std::find_if(forms.begin(), forms.end(),
                                    [&name](const CompiledForm &form) { return name == QLatin1String(form.name); });
    return found == forms.end() ? nullptr : &*found;
}

// The root is woken first, then every descendant (findChildren searches recursively); widgets that
// are not FormAwakable are skipped.
void awaken(QWidget *form)
{
    if (auto *awakable = dynamic_cast<FormAwakable *>(form))
        awakable->awakeFromForm();
    for (QWidget *child : form->findChildren<QWidget *>()) {
        if (auto *awakable = dynamic_cast<FormAwakable *>(child))
            awakable->awakeFromForm();
    }
}

} // namespace

bool InterfaceFile::exists(const QString &name)
{
    return find(name) != nullptr;
}

QStringList InterfaceFile::names()
{
    QStringList names;
    for (const CompiledForm &form : compiledForms())
        names.append(QString::fromLatin1(form.name));
    // The list is sorted here, so the result does not depend on the order of the table.
    names.sort();
    return names;
}

QWidget *InterfaceFile::load(const QString &name, QWidget *parent)
{
    const CompiledForm *form = find(name);
    // An unknown name builds nothing and returns nullptr.
    return form ? form->build(parent) : nullptr;
}

void InterfaceFile::finish(QWidget *view)
{
    // Waking comes before localisation, so texts that a control sets while waking are passed
    // through localized() too.
    awaken(view);
    swizzledAwakeFromNib(view);
}

QWidget *pinToEdges(QWidget *content, QWidget *view)
{
    // If either pointer is null, nothing is anchored and `content` is returned as it is.
    if (content && view)
        anchor(content, view, AnchorPlacement::Edges);
    return content;
}

QWidget *fromNib(QWidget *view)
{
    if (!view)
        return nullptr;
    // The form is built as a child of `view`. Example: a view of class kelvo::ResultView loads the
    // form "ResultView".
    return pinToEdges(InterfaceFile::load(typeName(view->metaObject()->className()), view), view);
}

QString typeName(const char *qualifiedClassName)
{
    const QString name = QString::fromLatin1(qualifiedClassName);
    const qsizetype separator = name.lastIndexOf(QLatin1String("::"));
    // Example: "kelvo::ui::ResultView" splits at the last "::" and gives "ResultView"; a name with
    // no "::" is returned unchanged.
    return separator < 0 ? name : name.mid(separator + 2);
}

} // namespace kelvo
