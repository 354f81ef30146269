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
#include "ui/presentation/InterfaceFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <functional>
#include <memory>

namespace kelvo::test {
namespace {

class Outlets : public FlowTest {};

// Every interface file the SDK ships is loaded by the code that uses it, and each widget that
// code names (its outlets) is there under that name with the type the code expects. A form
// edited apart from its code (an outlet renamed, removed or given another class) fails here,
// named, instead of leaving a screen without its label or button.
TEST_F(Outlets, EveryFormHasEachOutletItsCodeNamesWithItsType)
{
    // What loads each form, as the flow makes it; the object goes once its outlets are read.
    const QHash<QString, std::function<QObject *()>> loaders = {
        {"AuthenticatorVC",
         [&] { return AuthenticatorRouter::createModule(server().baseUrl(), validUser(), delegate); }},
        {"SignatureVC", [] { return SignatureRouter::createModule(); }},
        {"RecorderGuideVC", [] { return RecorderGuideRouter::createModule(); }},
        {"RecorderVC", [] { return RecorderRouter::createModule(); }},
        {"LivenessVC", [] { return LivenessRouter::createModule(); }},
        {"IdentifyVC", [] { return IdentifyRouter::createModule(); }},
        {"AlertVC", [] { return new AlertVC(QStringLiteral("title"), QStringLiteral("message"), Style::info()); }},
        {"OutOfServiceVC", [] { return new OutOfServiceVC(QStringLiteral("title"), QStringLiteral("text")); }},
        {"MeidaUploading", [] { return new MeidaUploading(QStringLiteral("title"), QIcon()); }},
    };
    const QFileInfoList forms = QDir(QStringLiteral(":/kelvo/ui")).entryInfoList({QStringLiteral("*.ui")});
    ASSERT_FALSE(forms.isEmpty());
    for (const QFileInfo &form : forms) {
        const QString name = form.completeBaseName();
        SCOPED_TRACE(name.toStdString());
        const auto loader = loaders.constFind(name);
        if (loader == loaders.constEnd()) {
            ADD_FAILURE() << "nothing in this test loads the form " << name.toStdString();
            continue;
        }
        InterfaceFile::clearMissingOutlets();
        std::unique_ptr<QObject> loaded((*loader)());
        ASSERT_TRUE(loaded);
        if (auto *screen = qobject_cast<ViewController *>(loaded.get()))
            screen->loadViewIfNeeded();
        EXPECT_EQ(InterfaceFile::missingOutlets(), QStringList());
    }
    InterfaceFile::clearMissingOutlets();
}

} // namespace
} // namespace kelvo::test
