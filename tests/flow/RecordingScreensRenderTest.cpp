// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"
#include "RenderSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/TransferProgress.h"
#include "api/network/NetworkReachabilityManager.h"
#include "capture/preview/VideoPreviewLayer.h"
#include "capture/encode/VideoRecorder.h"
#include "flow/identify/IdentifyRouter.h"
#include "flow/identify/IdentifyVC.h"
#include "flow/liveness/LivenessInteractor.h"
#include "flow/liveness/LivenessRouter.h"
#include "flow/liveness/LivenessVC.h"
#include "capture/face/FaceGuidance.h"
#include "flow/recorder/FaceGuideOverlay.h"
#include "flow/recorder/RecorderGuidance.h"
#include "flow/recorder/RecorderVC.h"
#include "flow/recorderguide/RecorderGuideRouter.h"
#include "flow/recorderguide/RecorderGuideVC.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/controls/Labels.h"
#include "i18n/LanguageManager.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/theme/ThemeManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainterPath>
#include <QProcess>
#include <QSet>

namespace kelvo::test {
namespace {

// Renders every screen of the recording flow to PNG files, once per theme, in the language given
// to the child process. The screens covered are the guide, the recorder with each face hint, its
// uploading, sending, error and network states, and the liveness and identify verdicts. The two
// parent tests hand the child fixture's name and the expected screen names to renderEveryLanguage.
// The child reads its language from the environment and skips itself when none is set. Each screen
// is reached after restart(), with server scripts or delays holding it in the wanted state, before
// save() grabs the host and checks that no text is clipped.
QString renderDir()
{
    return test::renderDir(QStringLiteral(KELVO_UI_RENDER_DIR));
}

// What the hint covers of the oval (its line included: the face must stay in sight) or of the way
// out; empty when nothing.
QString hintCovers(const QWidget *window)
{
    // Each early return gives a non-empty text, so a missing overlay or a hidden hint fails the
    // caller's comparison with the empty string, just as an overlap does.
    const auto *overlay = window->findChild<FaceGuideOverlay *>(QStringLiteral("faceGuideOverlay"));
    if (!overlay)
        return QStringLiteral("no oval");
    const QLabel *label = overlay->hintLabel();
    if (!label || !label->isVisible())
        return QStringLiteral("no hint");
    const auto describe = [](const QRectF &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QStringList covered;
    const QRectF hint(label->geometry());
    // The line is drawn over the oval's edge, half of it outside (6 pixels wide when ready).
    QPainterPath oval;
    // Growing the oval by 4 pixels on each side takes in the 3 outer pixels of a 6-pixel line plus
    // one. For example, an oval rect of 100,100 200x300 is tested as 96,96 208x308.
    oval.addEllipse(overlay->ovalRect().adjusted(-4, -4, 4, 4));
    if (oval.intersects(hint))
        covered << QStringLiteral("the hint %1 covers the oval %2").arg(describe(hint), describe(overlay->ovalRect()));
    // The close buttons may sit in other widgets, so both rectangles are mapped into window
    // coordinates before being compared. Each visible button the hint touches adds its own entry.
    const QRectF inWindow(label->mapTo(window, QPoint(0, 0)), label->size());
    for (const QWidget *close : window->findChildren<QWidget *>(QStringLiteral("closeBtn"))) {
        const QRectF button(close->mapTo(window, QPoint(0, 0)), close->size());
        if (close->isVisible() && button.intersects(inWindow))
            covered
                << QStringLiteral("the hint %1 covers the close button %2").arg(describe(inWindow), describe(button));
    }
    // The entries are joined with "; ", so an empty result means nothing is covered.
    return covered.join(QLatin1String("; "));
}

// Holds one name per save() call in RenderEveryScreen, in the same order. The parent tests pass
// this list to renderEveryLanguage as the screen names.
const QStringList screens = {
    "guide",
    "recorder",
    "recorder-hint-no-face",
    "recorder-hint-many-faces",
    "recorder-hint-more-light",
    "recorder-hint-move-closer",
    "recorder-hint-move-back",
    "recorder-hint-center",
    "recorder-hint-hold-still",
    "recorder-hint-ready",
    "recorder-hint-face-lost",
    "recorder-uploading",
    "recorder-sending",
    "recorder-error",
    "recorder-network",
    "liveness-checking",
    "liveness-success",
    "liveness-error",
    "identify-checking",
    "identify-success",
    "identify-error",
};

// The guide, recorder, liveness and identify screens, each shown directly over a signed-in
// session, in one language (a child process per language: texts are resolved once per process).
class RecordingScreensRenderChild : public FlowTest {
protected:
    // The camera is set to virtual, the class-wide retry counter is reset, and the server's
    // liveness settings are written before signIn(), so each restart begins from the same state.
    // The theme comes from m_theme.
    void SetUp() override
    {
        FlowTest::SetUp();
        qputenv("KELVO_CAMERA", "virtual");
        applyRenderTextScale();
        LivenessInteractor::retryAttempt = 0;
        server().settings().config[QStringLiteral("livenessRecordingTime")] = 1.0;
        server().settings().config[QStringLiteral("recordingMode")] = QStringLiteral("video");
        if (m_theme == QLatin1String("dark"))
            ThemeManager::sharedInstance().apply(DarkTheme());
        else
            ThemeManager::sharedInstance().apply(LightTheme());
        signIn();
    }
    // Runs TearDown then SetUp on the same object, so m_language and m_theme carry across while
    // the theme is applied again.
    void restart()
    {
        TearDown();
        SetUp();
    }
    // Queues one scripted answer on the dev server for the path, with the given status and body.
    void script(const QString &path, int status, const QByteArray &body)
    {
        devserver::ScriptedReply reply;
        reply.path = path;
        reply.status = status;
        reply.body = body;
        server().settings().scenarios.scripted.append(reply);
    }
    // Waits for the settle time, then writes a file named like flow-recorder-light-en followed by
    // renderSuffix() and .png. It also expects clippedTexts to report nothing for the screen.
    void save(const QString &name, std::chrono::milliseconds settle = 500ms)
    {
        spin(settle); // fades and slides finish
        const QString path =
            QDir(renderDir())
                .filePath(QStringLiteral("flow-%1-%2-%3%4.png").arg(name, m_theme, m_language, renderSuffix()));
        EXPECT_TRUE(host->grab().toImage().save(path)) << path.toStdString();
        EXPECT_EQ(clippedTexts(host.get()).join(u'\n').toStdString(), "") << name.toStdString();
    }
    // The recorder from the guide's button, once the camera's picture shows.
    RecorderVC *showRecorder()
    {
        EXPECT_TRUE(present(RecorderGuideRouter::createModule(), host.get()));
        EXPECT_TRUE(click(QStringLiteral("confirmBtn")));
        EXPECT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("RecorderVC"); }));
        const auto views = host->findChildren<QWidget *>(QStringLiteral("RecorderVC"));
        // The controller is found through the view it owns. With no such view the result is
        // nullptr, which callers that need the screen check for themselves.
        auto *screen = views.isEmpty() ? nullptr : qobject_cast<RecorderVC *>(ViewController::owning(views.first()));
        // More than 3 shown frames means the virtual camera's picture is on the preview, not an
        // empty layer.
        EXPECT_TRUE(screen && waitUntil([&] { return screen->videoRecorder()->previewLayer()->shownFrames() > 3; }));
        EXPECT_TRUE(waitForWidget(QStringLiteral("startBtn")));
        return screen;
    }

    // Read from the environment in RenderEveryScreen before any screen is saved.
    QString m_language;
    // The current theme of the loop, read by SetUp and save().
    QString m_theme;
};

TEST_F(RecordingScreensRenderChild, RenderEveryScreen)
{
    // The parent test sets this variable for each child process. A run without it is skipped, so
    // the child does not render on its own.
    m_language = qEnvironmentVariable(renderLanguageVariable);
    if (m_language.isEmpty())
        GTEST_SKIP() << "run by RecordingScreensRenders";
    // Any value other than fa renders in English.
    LanguageManager::shared().setLanguage(m_language == QLatin1String("fa") ? Languages::fa : Languages::en);
    ThemeManager::sharedInstance().apply(Yekan());

    for (const QString &theme : renderThemes()) {
        m_theme = theme;
        SCOPED_TRACE(theme.toStdString());
        restart();
        ASSERT_TRUE(present(RecorderGuideRouter::createModule(), host.get()));
        ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn")));
        save(QStringLiteral("guide"));

        restart();
        RecorderVC *recorder = showRecorder();
        ASSERT_NE(recorder, nullptr);
        save(QStringLiteral("recorder"));
        // The marked frame with each hint (the camera's face stays ready, so the hint set stays).
        ASSERT_NE(recorder->guidance(), nullptr);
        for (const FaceHint hint :
             {FaceHint::noFace, FaceHint::manyFaces, FaceHint::moreLight, FaceHint::moveCloser, FaceHint::moveBack,
              FaceHint::center, FaceHint::holdStill, FaceHint::faceLost, FaceHint::ready}) {
            recorder->guidance()->overlay()->setHint(hint);
            // Takes faceHintKey's text from its twelfth character on, lower-cased and with dashes,
            // to give the suffix used in the screens list, such as move-closer.
            const QString name = faceHintKey(hint).mid(11).toLower().replace(u'_', u'-');
            // A shorter settle is used because only the overlay changes between hints.
            save(QStringLiteral("recorder-hint-") + name, 200ms);
            EXPECT_EQ(guideClipping(host.get()).toStdString(), "") << name.toStdString();
            EXPECT_EQ(hintCovers(host.get()).toStdString(), "") << name.toStdString();
        }
        // Holding the link's answer for 60 s keeps the uploading panel up while it is grabbed.
        server().settings().scenarios.delaysMs[QStringLiteral("/link/liveness")] = 60000;
        ASSERT_TRUE(click(QStringLiteral("startBtn")));
        ASSERT_TRUE(waitUntil([&] { return recorder->loadingContainerVw()->isVisible(); }, 10s));
        save(QStringLiteral("recorder-uploading"));
        // Mid-transfer on a link that has stopped moving: the share sent, then the slow line.
        TransferProgress::sharedInstance().begin(Step::Sending);
        // Reporting 42 KiB of 100 KiB gives the progress label its text. The wait that follows
        // allows the panel's slow-after time plus 3 s for the slow line to appear.
        TransferProgress::sharedInstance().report(42 * 1024, 100 * 1024);
        MeidaUploading *panel = recorder->loadingContainerVw();
        EXPECT_TRUE(panel->progressLbl && panel->progressLbl->isVisible() && !panel->progressLbl->text().isEmpty());
        EXPECT_TRUE(waitUntil([&] { return panel->slowLbl && panel->slowLbl->isVisible(); },
                              std::chrono::milliseconds(MeidaUploading::slowAfterMs) + 3s));
        save(QStringLiteral("recorder-sending"));
        // Ends the shared progress so the next screen does not start mid-transfer.
        TransferProgress::sharedInstance().end();

        restart();
        // A 400 answer for the link leads to the error alert whose okBtn is awaited.
        script(QStringLiteral("/link/liveness"), 400,
               R"({"status":400,"message":"No link can be given for this session."})");
        showRecorder();
        ASSERT_TRUE(click(QStringLiteral("startBtn")));
        ASSERT_TRUE(waitForWidget(QStringLiteral("okBtn"), 15s));
        save(QStringLiteral("recorder-error"));

        restart();
        showRecorder();
        // With the network marked unreachable, pressing start ends on the alert with retryBtn.
        NetworkReachabilityManager::simulateReachable(false);
        ASSERT_TRUE(click(QStringLiteral("startBtn")));
        ASSERT_TRUE(waitForWidget(QStringLiteral("retryBtn"), 15s));
        save(QStringLiteral("recorder-network"));

        // Describes one verdict screen: its file name, the server path it waits on, how to build
        // it, and the answer to give.
        struct Verdict {
            const char *name;
            QString path;
            std::function<ViewController *()> create;
            int status; // 0: the answer is held back
            QByteArray body;
        };
        const QList<Verdict> verdicts = {
            {"liveness-checking", "/livenessCheck", [] { return LivenessRouter::createModule(); }, 0, {}},
            {"liveness-success", "/livenessCheck", [] { return LivenessRouter::createModule(); }, 200,
             R"({"status":200})"},
            {"liveness-error", "/livenessCheck", [] { return LivenessRouter::createModule(); }, 400,
             R"({"status":400,"message":"Frame 20 shows no face."})"},
            {"identify-checking", "/identify", [] { return IdentifyRouter::createModule(); }, 0, {}},
            {"identify-success", "/identify", [] { return IdentifyRouter::createModule(); }, 200, R"({"status":200})"},
            {"identify-error", "/identify", [] { return IdentifyRouter::createModule(); }, 403,
             R"({"status":403,"message":"The person could not be identified."})"},
        };
        for (const Verdict &v : verdicts) {
            SCOPED_TRACE(v.name);
            restart();
            // A status of 0 holds the path's answer for 60 s so the checking panel stays up.
            // Otherwise the scripted answer leads to a dialog whose dialogBtn is awaited before
            // saving.
            if (v.status == 0)
                server().settings().scenarios.delaysMs[v.path] = 60000;
            else
                script(v.path, v.status, v.body);
            ASSERT_TRUE(present(v.create(), host.get()));
            if (v.status == 0)
                save(QString::fromLatin1(v.name), 3300ms); // the panel fades in over 3 s
            else if (waitForWidget(QStringLiteral("dialogBtn")))
                save(QString::fromLatin1(v.name), 1200ms); // the panel fades out over 1 s
            else
                ADD_FAILURE() << "no dialog";
        }
    }
}

TEST(RecordingScreensRenders, EveryScreenInBothThemesAndLanguagesIsDrawn)
{
    // Hands the child fixture's name, the render folder, the flow- file prefix and the expected
    // screen names to renderEveryLanguage.
    renderEveryLanguage(QStringLiteral("RecordingScreensRenderChild"), renderDir(), QStringLiteral("flow-"), screens,
                        300000);
}

// Text at twice its size ("KelvoTextScale" 2) still fits on every screen.
TEST(RecordingScreensRenders, EveryScreenAtTwiceTheTextSizeFits)
{
    // The same call as above, with the text scale of 2.0 added.
    renderEveryLanguage(QStringLiteral("RecordingScreensRenderChild"), renderDir(), QStringLiteral("flow-"), screens,
                        300000, 2.0);
}

} // namespace
} // namespace kelvo::test
