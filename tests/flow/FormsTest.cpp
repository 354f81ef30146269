// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include "flow/identify/IdentifyRouter.h"
#include "flow/identify/IdentifyVC.h"
#include "flow/liveness/LivenessRouter.h"
#include "flow/liveness/LivenessVC.h"
#include "flow/recorder/RecorderRouter.h"
#include "flow/recorder/RecorderVC.h"
#include "flow/recorderguide/RecorderGuideRouter.h"
#include "flow/recorderguide/RecorderGuideVC.h"
#include "flow/signature/SignatureRouter.h"
#include "flow/signature/SignatureVC.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/alert/OutOfServiceVC.h"
#include "ui/forms/InterfaceFile.h"

#include <functional>
#include <memory>

namespace kelvo::test {
namespace {

class Forms : public FlowTest {};

// The compiler checks that the code and the forms agree on their outlets. What it cannot see is
// checked here: that each type finds the form named after it (a form renamed, or a type whose
// name changed, would leave a screen empty), and that the widgets the accessibility set-up, the
// test kit and hosts' scripts find by object name are still there under those names.
TEST_F(Forms, EachFormIsBuiltByItsTypeWithTheObjectNamesScriptsFindItsWidgetsBy)
{
    struct Named {
        const char *objectName;
        const char *type;
    };
    struct Case {
        const char *form;
        std::function<QObject *()> make;
        std::vector<Named> widgets;
    };
    const Named title{"titleLbl", "QLabel"}; // the screen's accessible name
    const Case cases[] = {
        {"AuthenticatorVC",
         [&] { return AuthenticatorRouter::createModule(server().baseUrl(), validUser(), delegate); },
         {title, {"cencelBtn", "QAbstractButton"}}},
        {"SignatureVC",
         [] { return SignatureRouter::createModule(); },
         {title, {"confirmBtn", "QAbstractButton"}, {"signatureImg", "QWidget"}}},
        {"RecorderGuideVC",
         [] { return RecorderGuideRouter::createModule(); },
         {title, {"confirmBtn", "QAbstractButton"}}},
        {"RecorderVC",
         [] { return RecorderRouter::createModule(); },
         {title, {"startBtn", "QAbstractButton"}, {"previewView", "QWidget"}}},
        {"LivenessVC", [] { return LivenessRouter::createModule(); }, {}},
        {"IdentifyVC", [] { return IdentifyRouter::createModule(); }, {}},
        {"AlertVC",
         [] { return new AlertVC(QStringLiteral("title"), QStringLiteral("message"), Style::info()); },
         {title, {"msgLbl", "QLabel"}}},
        {"OutOfServiceVC",
         [] { return new OutOfServiceVC(QStringLiteral("title"), QStringLiteral("text")); },
         {title, {"textLbl", "QLabel"}, {"returnBtn", "QAbstractButton"}}},
        {"MeidaUploading", [] { return new MeidaUploading(QStringLiteral("title"), QIcon()); }, {title}},
    };
    QStringList built;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        built.append(QString::fromLatin1(c.form));
        std::unique_ptr<QObject> made(c.make());
        ASSERT_TRUE(made);
        auto *screen = qobject_cast<ViewController *>(made.get());
        QWidget *view = screen ? screen->view() : qobject_cast<QWidget *>(made.get());
        ASSERT_TRUE(view);
        // A screen's view is its form; a widget holds its form as a child.
        QWidget *form = view->objectName() == QLatin1String(c.form) ? view : view->findChild<QWidget *>(c.form);
        ASSERT_TRUE(form) << "not built from its form";
        for (const Named &widget : c.widgets) {
            const QWidget *found = form->findChild<QWidget *>(QLatin1String(widget.objectName));
            EXPECT_TRUE(found && found->inherits(widget.type)) << widget.objectName << " (" << widget.type << ")";
        }
    }
    built.sort();
    EXPECT_EQ(built, InterfaceFile::names()) << "a form no type here builds, or one the build left out";
}

// Loading by name: every compiled form, as a child of the widget given; an unknown name builds nothing.
TEST_F(Forms, EachCompiledFormLoadsByNameAndAnUnknownNameLoadsNothing)
{
    QWidget parent;
    ASSERT_FALSE(InterfaceFile::names().isEmpty());
    for (const QString &name : InterfaceFile::names()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(InterfaceFile::exists(name));
        QWidget *form = InterfaceFile::load(name, &parent);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->objectName(), name);
        EXPECT_EQ(form->parentWidget(), &parent);
    }
    for (const QString &name : {QString(), QStringLiteral("NoSuchVC"), QStringLiteral("alertvc")}) {
        EXPECT_FALSE(InterfaceFile::exists(name)) << name.toStdString();
        EXPECT_EQ(InterfaceFile::load(name, &parent), nullptr) << name.toStdString();
    }
}

} // namespace
} // namespace kelvo::test
