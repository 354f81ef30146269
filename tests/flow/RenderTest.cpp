// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"
#include "RenderSupport.h"

#include "api/network/NetworkReachabilityManager.h"
#include "core/Settings.h"
#include "i18n/LanguageManager.h"
#include "i18n/LocalizeStrings.h"
#include "ui/theme/ThemeManager.h"

#include <kelvo/Verification.h>

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QProcess>
#include <QSet>
#include <QTest>

namespace kelvo::test {
namespace {

using namespace LocalizeStrings;

QString renderDir()
{
    return test::renderDir(QStringLiteral(KELVO_UI_RENDER_DIR));
}

const QStringList screens = {
    "register-connecting", "register-error",  "register-network",  "register-out-of-service", "signature",
    "signature-uploading", "signature-error", "signature-network", "signature-no-camera",     "photo-picker",
};

// Every message text, resolved now: they are resolved once per process, and the registration
// screen switches to Persian as it loads.
void resolveMessages()
{
    for (const QString *text : {&CommonStrings::alertTitle(),
                                &CommonStrings::ok(),
                                &CommonStrings::keepGoing(),
                                &CommonStrings::cameraIsNotAvailable(),
                                &CommonStrings::unknownError(),
                                &CommonStrings::goback(),
                                &CommonStrings::networkConnectionError(),
                                &CommonStrings::communicationError(),
                                &CommonStrings::mediaWaitingTitle(),
                                &CommonStrings::mediaWaitingMessage(),
                                &CommonStrings::retryAgain(),
                                &CommonStrings::cancel(),
                                &CommonStrings::backToApp(),
                                &Register::invalidNationalCode(),
                                &Register::invalidSerialCode(),
                                &Register::outOfService(),
                                &Register::connectingMessage(),
                                &Signature::title(),
                                &Signature::subtitle(),
                                &Signature::waitinggTitle()})
        Q_UNUSED(text)
}

// A host window with some content of its own, so that what the SDK leaves visible shows. The
// content is a child of its own: a palette set on the window itself would pass on to the SDK's
// screens.
void dressHost(QWidget *host)
{
    auto *content = new QWidget(host);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));
    content->setPalette(palette);
    content->setAutoFillBackground(true);
    content->setGeometry(host->rect());
    content->lower();
    content->show();
}

class FlowRenderChild : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        dressHost(host.get());
        qputenv("KELVO_CAMERA", "virtual");
        applyRenderTextScale();
        // The English renders show an English run (a run is Persian unless the host says otherwise).
        if (qEnvironmentVariable(renderLanguageVariable) == QLatin1String("en"))
            Settings::setValue(QString::fromLatin1(LanguageManager::runLanguageKey), QStringLiteral("en"));
    }

    // Takes the language this child renders in (from its parent) and sets it; false when this
    // process is no child of a rendering test.
    bool takeRenderLanguage()
    {
        m_language = qEnvironmentVariable(renderLanguageVariable);
        if (m_language.isEmpty())
            return false;
        LanguageManager::shared().setLanguage(m_language == QLatin1String("fa") ? Languages::fa : Languages::en);
        resolveMessages();
        return true;
    }

    void useTheme()
    {
        if (m_theme == QLatin1String("dark"))
            ThemeManager::sharedInstance().apply(DarkTheme());
        else
            ThemeManager::sharedInstance().apply(LightTheme());
    }

    // A fresh run: the theme applied before it starts, and again once the registration screen
    // has applied its own (so that the screens after it show the theme).
    void startRun(const UserInfo &user = validUser())
    {
        useTheme();
        start(user);
        spin(50ms);
        useTheme();
    }

    void save(const QString &name, std::chrono::milliseconds settle = 400ms)
    {
        spin(settle); // fades and slides finish
        const QString path =
            QDir(renderDir())
                .filePath(QStringLiteral("flow-%1-%2-%3%4.png").arg(name, m_theme, m_language, renderSuffix()));
        EXPECT_TRUE(host->grab().toImage().save(path)) << path.toStdString();
        EXPECT_EQ(clippedTexts(host.get()).join(u'\n').toStdString(), "") << name.toStdString();
    }

    void restart()
    {
        TearDown();
        SetUp();
    }

    void reachSignature()
    {
        server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 300;
        startRun();
        ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s));
        server().settings().scenarios.delaysMs.remove(QStringLiteral("/users"));
    }

    QString m_language;
    QString m_theme;
};

TEST_F(FlowRenderChild, RenderEveryScreen)
{
    if (!takeRenderLanguage())
        GTEST_SKIP() << "run by FlowRenders";

    for (const QString &theme : renderThemes()) {
        m_theme = theme;
        SCOPED_TRACE(theme.toStdString());

        restart();
        server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 60000;
        startRun();
        ASSERT_TRUE(waitForWidget(QStringLiteral("cencelBtn")));
        save(QStringLiteral("register-connecting"), 3200ms); // the card fades in over 3 s

        restart();
        startRun(UserInfo{QStringLiteral("0012345678"), QStringLiteral("1")});
        ASSERT_TRUE(waitForWidget(QStringLiteral("returnBtn")));
        save(QStringLiteral("register-error"));

        restart();
        NetworkReachabilityManager::simulateReachable(false);
        startRun();
        ASSERT_TRUE(waitForWidget(QStringLiteral("retryBtn"), 5s));
        save(QStringLiteral("register-network"));

        restart();
        server().settings().scenarios.outOfService = true;
        startRun();
        ASSERT_TRUE(waitForWidget(QStringLiteral("OutOfServiceVC")));
        save(QStringLiteral("register-out-of-service"));

        // Presses the picker's shutter (it may still be sliding in) until `screen` is on top.
        const auto photographUntil = [&](const QString &screen) {
            return waitUntil(
                [&] {
                    if (QWidget *shutter = waitForWidget(QStringLiteral("shutterBtn"), 200ms))
                        QTest::mouseClick(shutter, Qt::LeftButton);
                    return topScreenType() == screen;
                },
                15s);
        };

        restart();
        reachSignature();
        save(QStringLiteral("signature"));

        ASSERT_TRUE(click(QStringLiteral("confirmBtn")));
        ASSERT_TRUE(waitForWidget(QStringLiteral("shutterBtn")));
        save(QStringLiteral("photo-picker"), 1000ms); // a few camera frames
        ASSERT_TRUE(click(QStringLiteral("cancelBtn")));
        ASSERT_TRUE(waitUntil([&] { return topScreenType() == QLatin1String("SignatureVC"); }));

        server().settings().scenarios.delaysMs[QStringLiteral("/file/uploadSignature")] = 60000;
        ASSERT_TRUE(click(QStringLiteral("confirmBtn")));
        ASSERT_TRUE(photographUntil(QStringLiteral("SignatureVC")));
        ASSERT_TRUE(waitForWidget(QStringLiteral("loadingContainerVw"))); // the photo is encoded, then sent
        save(QStringLiteral("signature-uploading"));

        restart();
        devserver::ScriptedReply refused;
        refused.path = QStringLiteral("/file/uploadSignature");
        refused.status = 201;
        refused.body = R"({"status": 201, "message": "The photo shows no signature."})";
        server().settings().scenarios.scripted.append(refused);
        reachSignature();
        ASSERT_TRUE(click(QStringLiteral("confirmBtn")));
        ASSERT_TRUE(photographUntil(QStringLiteral("AlertVC")));
        ASSERT_TRUE(waitForWidget(QStringLiteral("okBtn")));
        save(QStringLiteral("signature-error"));

        restart();
        reachSignature();
        NetworkReachabilityManager::simulateReachable(false);
        ASSERT_TRUE(click(QStringLiteral("confirmBtn")));
        ASSERT_TRUE(photographUntil(QStringLiteral("AlertVC")));
        ASSERT_TRUE(waitForWidget(QStringLiteral("retryBtn")));
        save(QStringLiteral("signature-network"));

        restart();
        reachSignature();
        qputenv("KELVO_CAMERA", "qt"); // no camera on this machine
        ASSERT_TRUE(click(QStringLiteral("confirmBtn")));
        ASSERT_TRUE(waitForWidget(QStringLiteral("okBtn")));
        save(QStringLiteral("signature-no-camera"));
    }
}

// A host's brand: its accent on the alert's button, its colour on the buttons, its font family
// (a serif, to tell it from the SDK's own at a glance), in each theme and language.
class BrandRenderChild : public FlowRenderChild {
protected:
    void startBranded(const UserInfo &user)
    {
        Options options(server().baseUrl(), user);
        options.setTheme(m_theme == QLatin1String("dark") ? Options::Theme::Dark : Options::Theme::Light);
        options.setAccentColor(QColor(0x8e, 0x24, 0xaa)); // a purple, 8.3:1 on white and under white
        options.setButtonColor(QColor(0x1b, 0x5e, 0x20)); // a deep green under white titles
        options.setFontFamily(QStringLiteral("DejaVu Serif"));
        m_verification = std::make_unique<Verification>(options);
        ASSERT_TRUE(m_verification->start(host.get()));
    }

    void TearDown() override
    {
        m_verification.reset();
        FlowRenderChild::TearDown();
    }

    std::unique_ptr<Verification> m_verification;
};

TEST_F(BrandRenderChild, RenderBrandedScreens)
{
    if (!takeRenderLanguage())
        GTEST_SKIP() << "run by FlowRenders";
    for (const QString &theme : renderThemes()) {
        m_theme = theme;
        SCOPED_TRACE(theme.toStdString());

        restart();
        startBranded(UserInfo{QStringLiteral("0012345678"), QStringLiteral("1")});
        ASSERT_TRUE(waitForWidget(QStringLiteral("returnBtn")));
        EXPECT_EQ(ThemeManager::sharedInstance().fontFamily(), QStringLiteral("DejaVu Serif"));
        save(QStringLiteral("brand-register-error"));

        restart();
        server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 300;
        startBranded(validUser());
        ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s));
        save(QStringLiteral("brand-signature"));
    }
}

TEST(FlowRenders, ABrandedScreenInBothThemesAndLanguagesIsDrawn)
{
    if (!QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif")))
        GTEST_SKIP() << "DejaVu Serif is not installed (fonts-dejavu-core)";
    renderEveryLanguage(QStringLiteral("BrandRenderChild"), renderDir(), QStringLiteral("flow-brand-"),
                        {QStringLiteral("register-error"), QStringLiteral("signature")}, 120000);
}

TEST(FlowRenders, EveryScreenInBothThemesAndLanguagesIsDrawn)
{
    renderEveryLanguage(QStringLiteral("FlowRenderChild"), renderDir(), QStringLiteral("flow-"), screens, 240000);
}

// Text at twice its size ("KelvoTextScale" 2) still fits on every screen.
TEST(FlowRenders, EveryScreenAtTwiceTheTextSizeFits)
{
    renderEveryLanguage(QStringLiteral("FlowRenderChild"), renderDir(), QStringLiteral("flow-"), screens, 240000, 2.0);
}

} // namespace
} // namespace kelvo::test
