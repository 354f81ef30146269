// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"
#include "RenderSupport.h"
#include "UiTestSupport.h"

#include "i18n/LanguageManager.h"
#include "i18n/LocalizeStrings.h"
#include "i18n/NumberConversion.h"
#include "ui/alert/AlertVC.h"
#include "ui/alert/DialogView.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/alert/OutOfServiceVC.h"
#include "ui/base/MainVC.h"
#include "ui/controls/BaseTextField.h"
#include "ui/controls/CornerView.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Labels.h"
#include "ui/controls/RecorderButton.h"
#include "ui/theme/Assest.h"
#include "ui/theme/ThemeManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

using namespace LocalizeStrings;

QString renderDir()
{
    // Qualified so that the call reaches the shared helper that takes a directory, not this
    // function of the same name.
    return test::renderDir(QStringLiteral(KELVO_UI_RENDER_DIR));
}

// The names RenderEveryPiece passes to render and save, handed to renderEveryLanguage for every
// run.
const QStringList pieces = {
    "alert-success",  "alert-failure", "alert-info",   "alert-custom", "alert-custom-noimage",
    "out-of-service", "dialog",        "upload-panel", "controls",
};

// A flow screen with the theme's background and a little content, to show things over.
class BackdropScreen : public MainVC {
    Q_OBJECT
protected:
    void viewDidLoad() override
    {
        // The palette's Window colour is painted only because auto-fill is turned on below.
        // Without it the backdrop would show no theme background.
        QPalette palette = view()->palette();
        palette.setColor(QPalette::Window, ThemeManager::sharedInstance().current()->backgroundColor());
        view()->setPalette(palette);
        view()->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(view());
        // The top margin of 96 places the title lower, leaving room above it.
        layout->setContentsMargins(24, 96, 24, 24);
        auto *title = new TitleLabel;
        title->setText(Signature::title());
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        auto *subtitle = new SubtitleLabel;
        subtitle->setText(Signature::subtitle());
        subtitle->setWordWrap(true);
        subtitle->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        layout->addWidget(subtitle);
        layout->addStretch(1);
    }
};

class Renderer {
public:
    // Language and theme are used only to build file names. The theme itself is applied by the
    // caller before rendering.
    Renderer(QString language, QString themeName) : m_language(std::move(language)), m_theme(std::move(themeName)) {}

    // Presents `screen` over a backdrop (or the backdrop itself when null), then `decorate`
    // runs on the backdrop, and the window is saved.
    void render(const QString &piece, ViewController *screen,
                const std::function<void(ViewController *)> &decorate = {})
    {
        // Each render builds its own host window, so pieces never share a stack; the window goes
        // away when render returns.
        HostWindow host;
        auto *backdrop = new BackdropScreen;
        bool done = false;
        host.window->rootViewController()->present(backdrop, false, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // decorate runs on the presented backdrop before any screen goes over it, so dialogs and
        // panels are drawn on the backdrop's view.
        if (decorate)
            decorate(backdrop);
        if (screen) {
            done = false;
            // overFullScreen keeps the backdrop visible under the screen in the saved image.
            screen->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
            backdrop->present(screen, false, [&] { done = true; });
            ASSERT_TRUE(waitUntil([&] { return done; }));
        }
        save(piece, host.host->grab().toImage());
        // clippedTexts lists texts that do not fit. They are joined with newlines so a failure
        // prints each one, and an empty string means nothing is cut off.
        EXPECT_EQ(clippedTexts(host.host.get()).join(u'\n').toStdString(), "") << piece.toStdString();
    }

    void save(const QString &piece, const QImage &image)
    {
        // The name is piece, theme and language, then renderSuffix(). For example, "alert-info",
        // "light" and "en" give alert-info-light-en followed by the suffix and ".png".
        const QString path =
            QDir(renderDir())
                .filePath(QStringLiteral("%1-%2-%3%4.png").arg(piece, m_theme, m_language, renderSuffix()));
        // A failed save ends only this helper, with the path in the message.
        ASSERT_TRUE(image.save(path)) << path.toStdString();
    }

private:
    QString m_language;
    QString m_theme;
};

AlertVC *alert(const QString &title, const QString &message, const std::optional<Style> &style,
               const QStringList &actions)
{
    // The caller takes ownership. render hands it straight to present.
    auto *alert = new AlertVC(title, message, style);
    for (const QString &action : actions)
        alert->add(AlertAction(action));
    return alert;
}

QWidget *controlsSheet()
{
    // The sheet is a standalone widget, never presented, sized 390 by 844 like the host. The
    // caller owns it.
    auto *sheet = new QWidget;
    sheet->resize(390, 844);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, ThemeManager::sharedInstance().current()->backgroundColor());
    sheet->setPalette(palette);
    sheet->setAutoFillBackground(true);
    // The layout direction is set only when the appearance defines one; otherwise the widget's own
    // stays.
    if (const auto direction = Appearance::shared().semanticContentAttribute)
        sheet->setLayoutDirection(*direction);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    auto *title = new TitleLabel;
    title->setText(Capture::title());
    title->setWordWrap(true);
    auto *subtitle = new SubtitleLabel;
    subtitle->setText(Capture::subtitle());
    subtitle->setWordWrap(true);
    auto *text = new TextLabel;
    // value(0) gives an empty string when there are no notes, instead of reading past the end.
    text->setText(Capture::notes().value(0));
    text->setWordWrap(true);
    for (QWidget *label :
         {static_cast<QWidget *>(title), static_cast<QWidget *>(subtitle), static_cast<QWidget *>(text)})
        layout->addWidget(label);

    auto *button = new CustomButton;
    button->setTitle(CommonStrings::keepGoing());
    layout->addWidget(button, 0, Qt::AlignHCenter);

    auto *recorder = new RecorderButton;
    recorder->setTitle(Recordering::start());
    recorder->setFixedSize(200, 56);
    layout->addWidget(recorder, 0, Qt::AlignHCenter);
    auto *counting = new RecorderButton;
    // The countdown title is set for the disabled state, and the button is disabled to match.
    counting->setTitle(RecorderButton::countdownTitle(4.2), ControlState::disabled);
    counting->setEnabled(false);
    counting->setFixedSize(200, 56);
    layout->addWidget(counting, 0, Qt::AlignHCenter);

    auto *field = new BaseTextField;
    field->setPlaceholderText(Register::invalidSerialCode());
    field->setMinimumHeight(36);
    layout->addWidget(field);
    auto *numeric = new NumericTextField;
    numeric->setText(toPersianNumber(QStringLiteral("0012345678")));
    numeric->setMinimumHeight(36);
    layout->addWidget(numeric);

    auto *icons = new QHBoxLayout;
    for (const QIcon &image :
         {Assest::livenessSuccessIcon(), Assest::livnessErrorIcon(), Assest::errorIcon(), Assest::infoIcon(),
          Assest::signatureIcon(), Assest::manIcon(), Assest::wifidisconnected(), Assest::back()}) {
        auto *view = new ImageView;
        view->setImage(image);
        view->setFixedSize(38, 38);
        icons->addWidget(view);
    }
    layout->addLayout(icons);

    auto *corners = new CornerView;
    corners->setColor(QColor(0x2d, 0xb5, 0xbd));
    corners->setFixedSize(120, 80);
    layout->addWidget(corners, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    sheet->show();
    corners->drawCorners();
    return sheet;
}

// Runs in a child process per language: the message texts are resolved once per process.
TEST(UiRenderChild, RenderEveryPiece)
{
    const QString language = qEnvironmentVariable(renderLanguageVariable);
    // Run directly, the test has no language and skips. UiRenders starts it with the variable set.
    if (language.isEmpty())
        GTEST_SKIP() << "run by UiRenders";
    // Any value other than "fa" renders in English.
    LanguageManager::shared().setLanguage(language == QLatin1String("fa") ? Languages::fa : Languages::en);
    // A zero duration lets presentations finish without waiting for animations.
    ViewController::setTransitionDuration(0);
    applyRenderTextScale();

    // Every name other than "dark" applies the light theme.
    for (const QString &themeName : renderThemes()) {
        ThemeManager &themes = ThemeManager::sharedInstance();
        if (themeName == QLatin1String("dark"))
            themes.apply(DarkTheme());
        else
            themes.apply(LightTheme());
        Renderer renderer(language, themeName);

        renderer.render(QStringLiteral("alert-success"),
                        alert(Liveness::confirmedMessage(), Identify::confirmedMessage(), Style::success(),
                              {CommonStrings::ok()}));
        renderer.render(QStringLiteral("alert-failure"),
                        alert(CommonStrings::communicationError(), CommonStrings::unknownError(), Style::failure(),
                              {CommonStrings::goback(), CommonStrings::retryAgain()}));
        renderer.render(QStringLiteral("alert-info"),
                        alert(CommonStrings::alertTitle(), CommonStrings::cameraIsNotAvailable(), Style::info(),
                              {CommonStrings::ok()}));
        renderer.render(QStringLiteral("alert-custom"),
                        alert(CommonStrings::alertTitle(), CommonStrings::networkConnectionError(),
                              Style::custom(Assest::wifidisconnected()), {CommonStrings::retryAgain()}));
        renderer.render(QStringLiteral("alert-custom-noimage"),
                        alert(CommonStrings::alertTitle(), Recordering::lowQualityVideo(), Style::custom(),
                              {CommonStrings::ok()}));
        renderer.render(QStringLiteral("out-of-service"),
                        new OutOfServiceVC(Register::outOfService(), Register::connectingMessage()));
        renderer.render(QStringLiteral("dialog"), nullptr, [](ViewController *backdrop) {
            DialogView::show(backdrop->view(), Assest::livenessSuccessIcon(), Liveness::confirmedMessage(),
                             Liveness::waitinggMessage(), CommonStrings::keepGoing(), {});
        });
        renderer.render(QStringLiteral("upload-panel"), nullptr, [](ViewController *backdrop) {
            auto *panel = new MeidaUploading(Signature::waitinggTitle(), Assest::signatureIcon(), backdrop->view());
            panel->setGeometry(backdrop->view()->rect());
            panel->show();
        });
        // The sheet is grabbed on its own, not through a Renderer host, and the unique_ptr deletes
        // it at the end of the round.
        std::unique_ptr<QWidget> sheet(controlsSheet());
        renderer.save(QStringLiteral("controls"), sheet->grab().toImage());
        EXPECT_EQ(clippedTexts(sheet.get()).join(u'\n').toStdString(), "") << "controls";
    }
}

TEST(UiRenders, EveryPieceInBothThemesAndLanguagesIsDrawn)
{
    // Starts the child test once per language, with the output directory and the list of pieces.
    renderEveryLanguage(QStringLiteral("UiRenderChild"), renderDir(), QStringLiteral(""), pieces, 90000);
}

// Text at twice its size ("KelvoTextScale" 2) still fits: no label or button title cut off.
TEST(UiRenders, EveryPieceAtTwiceTheTextSizeFits)
{
    // The same run with a text scale of 2.0 passed on to the children.
    renderEveryLanguage(QStringLiteral("UiRenderChild"), renderDir(), QStringLiteral(""), pieces, 90000, 2.0);
}

} // namespace
} // namespace kelvo::test

#include "RenderTest.moc"
