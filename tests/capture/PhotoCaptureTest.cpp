// SPDX-License-Identifier: Apache-2.0
#include "CaptureTestSupport.h"
#include "TestSupport.h"

#include "capture/camera/CaptureSession.h"
#include "capture/camera/PhotoCapture.h"
#include "capture/preview/PreviewView.h"
#include "capture/encode/VideoRecorder.h"
#include "i18n/LanguageManager.h"
#include "i18n/Localized.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::ScopedVariable;
using test::waitUntil;

// Average grey level, 0 to 255, over every fourth pixel in each direction. A 640×480 image samples
// 160×120 = 19200 pixels; an empty image gives 0.
double meanBrightness(const QImage &image)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return count ? sum / count : 0;
}

// Collects what a picker's two callbacks deliver. offMainThread stays true once any callback has
// run off the main thread.
struct Picks {
    QList<QImage> photos;
    int cancels = 0;
    bool offMainThread = false;

    // Replaces both callbacks, so anything the picker reports before this call is not collected.
    void watch(PhotoCapture &picker)
    {
        picker.didFinishPickingMedia = [this](const QImage &photo) {
            offMainThread = offMainThread || !MainQueue::isMainThread();
            photos.append(photo);
        };
        picker.didCancel = [this] {
            offMainThread = offMainThread || !MainQueue::isMainThread();
            ++cancels;
        };
    }
};

TEST(PhotoCaptureTest, TheShutterHandsBackOnePhotoOfTheSignatureSheet)
{
    ScopedVariable camera("KELVO_CAMERA", "virtual");
    // With the virtual camera chosen, a source must be available.
    ASSERT_TRUE(PhotoCapture::isSourceTypeAvailable());
    PhotoCapture picker;
    Picks picks;
    picks.watch(picker);
    picker.resize(390, 700);
    picker.show();
    // The buttons are found by object name; if a name changes, the lookup gives null and the
    // ASSERT_NE lines stop the test.
    auto *shutter = picker.findChild<QPushButton *>(QStringLiteral("shutterBtn"));
    auto *cancel = picker.findChild<QPushButton *>(QStringLiteral("cancelBtn"));
    ASSERT_NE(shutter, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(shutter->accessibleName(), QStringLiteral("shutterBtn"));
    EXPECT_FALSE(cancel->text().isEmpty());
    // Waits until the preview has shown a frame, so the shutter has a picture to take.
    ASSERT_TRUE(waitUntil([&] { return picker.previewLayer()->shownFrames() > 0; }));

    shutter->click();
    // Nothing waits after these clicks, so the photo and any cancel must already be delivered when
    // click returns.
    shutter->click(); // a second press finds the picker done
    // A cancel after the photo must not be counted, because the picker is already done.
    cancel->click();
    ASSERT_EQ(picks.photos.size(), 1);
    EXPECT_EQ(picks.cancels, 0);
    EXPECT_FALSE(picks.offMainThread);
    const QImage &photo = picks.photos.first();
    // The photo keeps the camera's 640×480 landscape size, not the portrait frames the preview
    // shows.
    EXPECT_EQ(photo.size(), QSize(640, 480));
    EXPECT_GT(meanBrightness(photo), 150); // mostly white paper
    // Taking the photo also stops the picker's capture session.
    EXPECT_FALSE(picker.captureSession()->isRunning());
}

TEST(PhotoCaptureTest, CancelReportsOnceAndTakesNoPhoto)
{
    ScopedVariable camera("KELVO_CAMERA", "virtual");
    PhotoCapture picker;
    Picks picks;
    picks.watch(picker);
    picker.show();
    picker.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
    // A second cancel and a shutter press after it do nothing: one cancel, no photo.
    picker.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
    picker.findChild<QPushButton *>(QStringLiteral("shutterBtn"))->click();
    EXPECT_EQ(picks.cancels, 1);
    EXPECT_TRUE(picks.photos.isEmpty());
}

TEST(PhotoCaptureTest, ThereIsNoSourceWhenTheChosenCameraCannotFilm)
{
    QTemporaryDir dir;
    // Points the virtual camera at a picture that does not exist in an empty temporary folder.
    ScopedVariable camera("KELVO_CAMERA", "virtual:" + dir.filePath(QStringLiteral("missing.png")).toUtf8());
    EXPECT_FALSE(PhotoCapture::isSourceTypeAvailable());
    // Shown anyway, it stays dark and the shutter takes nothing.
    PhotoCapture picker;
    Picks picks;
    picks.watch(picker);
    picker.show();
    // Gives the session 200 ms to try the camera and fail before the shutter is tried.
    test::spin(std::chrono::milliseconds(200));
    EXPECT_FALSE(picker.takePicture());
    EXPECT_TRUE(picks.photos.isEmpty());
    // The failure is recorded on the session as a non-empty error.
    EXPECT_FALSE(picker.captureSession()->lastError().isEmpty());
}

TEST(PreviewTest, ThePreviewFillsItsViewOrFitsInsideIt)
{
    ScopedVariable camera("KELVO_CAMERA", "virtual");
    auto session = std::make_shared<CaptureSession>();
    // One running session feeds every view below; it is stopped only after the last case.
    session->setSessionPreset(SessionPreset::vga640x480);
    session->addInput(
        CaptureDeviceInput::create(CaptureDevice::defaultDevice(MediaType::video, CaptureDevicePosition::front)));
    session->startRunning();
    struct Case {
        VideoGravity gravity;
        QSize view;
        QSize frame; // what the preview paints: portrait 480×640 frames, prepared for the view
    };
    // Aspect-fill covers the view, so the frame is the view's size. Aspect-fit keeps 480×640
    // inside it. In 300×300 the height limits, and 640 → 300 gives 225×300. In 480×1000 the width
    // limits at scale 1, giving 480×640.
    const Case cases[] = {
        {VideoGravity::resizeAspectFill, QSize(200, 300), QSize(200, 300)},
        {VideoGravity::resizeAspectFill, QSize(390, 844), QSize(390, 844)},
        {VideoGravity::resizeAspect, QSize(300, 300), QSize(225, 300)},
        {VideoGravity::resizeAspect, QSize(480, 1000), QSize(480, 640)},
    };
    for (const Case &c : cases) {
        // The trace packs the view's size into one number: 200×300 shows as 2000300.
        SCOPED_TRACE(c.view.width() * 10000 + c.view.height());
        PreviewView view;
        view.resize(c.view);
        view.setSession(session);
        // Every read of videoPreviewLayer() asks for aspect-fill again: keep the layer.
        VideoPreviewLayer *layer = view.videoPreviewLayer();
        layer->setVideoGravity(c.gravity);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return layer->currentFrame().size() == c.frame; }))
            << layer->currentFrame().width() << "x" << layer->currentFrame().height();
        // Not blank: the camera's picture is on screen.
        const QImage shown = view.grab().toImage();
        // Above 20 means the grab is not a blank dark view.
        EXPECT_GT(meanBrightness(shown), 20);
        // Detaches the shared session before this case's view is destroyed.
        view.setSession(nullptr);
    }
    session->stopRunning();
}

// The camera screens as a person sees them, for a look by eye: in KELVO_UI_RENDERS or the
// build's ui-renders folder.
TEST(CaptureRenderTest, RendersTheRecorderPreviewAndThePhotoPicker)
{
    ScopedVariable camera("KELVO_CAMERA", "virtual");
    // Renders go to KELVO_UI_RENDERS when it is set and not empty, else to the build's folder;
    // mkpath creates the folder if needed.
    const QString folder = qEnvironmentVariableIsEmpty("KELVO_UI_RENDERS") ? QStringLiteral(KELVO_UI_RENDER_DIR)
                                                                           : qEnvironmentVariable("KELVO_UI_RENDERS");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The loop changes the shared language manager, so the current language is kept to be set back
    // at the end.
    const Languages previous = LanguageManager::shared().currentLanguage();
    struct Theme {
        const char *name;
        QColor background;
        QColor text;
    };
    const Theme themes[] = {{"light", QColor(0xff, 0xff, 0xff), QColor(0x1c, 0x1c, 0x1e)},
                            {"dark", QColor(0x1c, 0x1c, 0x1e), QColor(0xf2, 0xf2, 0xf7)}};
    // Each screen is rendered four times: Persian right-to-left and English left-to-right, each in
    // a light and a dark theme.
    for (const Languages language : {Languages::fa, Languages::en}) {
        LanguageManager::shared().setCurrentLanguage(language);
        const Qt::LayoutDirection direction = language == Languages::fa ? Qt::RightToLeft : Qt::LeftToRight;
        for (const Theme &theme : themes) {
            QPalette palette;
            palette.setColor(QPalette::Window, theme.background);
            palette.setColor(QPalette::WindowText, theme.text);
            palette.setColor(QPalette::ButtonText, theme.text);
            // The file suffix is the theme name and the first two characters of the language's raw
            // value.
            const QString suffix =
                QStringLiteral("-%1-%2.png").arg(QLatin1String(theme.name), rawValue(language).left(2));

            // The recorder screen's layout: the preview fills the screen, the guidance below.
            QWidget screen;
            screen.setPalette(palette);
            screen.setAutoFillBackground(true);
            screen.setLayoutDirection(direction);
            screen.resize(390, 844);
            // The layout and both widgets are owned by `screen`. Stretch 1 lets the preview take
            // all the height the guide label leaves.
            auto *layout = new QVBoxLayout(&screen);
            auto *previewView = new PreviewView;
            auto *guide = new QLabel(localized(QStringLiteral("PUT_YOUR_FACE_INSIDE_SPECIFIED_AREA")));
            guide->setAlignment(Qt::AlignCenter);
            guide->setWordWrap(true);
            layout->addWidget(previewView, 1);
            layout->addWidget(guide);
            VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
            test::FinishedRecordings delegate;
            recorder.setDelegate(&delegate);
            previewView->addSublayer(recorder.previewLayer());
            screen.show();
            // The layer's geometry is set after show, once the layout has sized previewView.
            recorder.previewLayer()->setGeometry(previewView->rect());
            recorder.startPreview();
            // Waits for more than two shown frames, then 50 ms more, so the grab holds a painted
            // picture.
            ASSERT_TRUE(waitUntil([&] { return recorder.previewLayer()->shownFrames() > 2; }));
            test::spin(std::chrono::milliseconds(50));
            const QImage preview = screen.grab().toImage();
            // The preview is stopped before the recorder goes out of scope at the end of this
            // pass.
            recorder.stopPreview();
            EXPECT_TRUE(preview.save(QDir(folder).filePath(QStringLiteral("recorder-preview") + suffix)));

            PhotoCapture picker;
            picker.setPalette(palette);
            picker.setLayoutDirection(direction);
            picker.resize(390, 844);
            picker.show();
            ASSERT_TRUE(waitUntil([&] { return picker.previewLayer()->shownFrames() > 2; }));
            test::spin(std::chrono::milliseconds(50));
            EXPECT_TRUE(picker.grab().toImage().save(QDir(folder).filePath(QStringLiteral("photo-capture") + suffix)));
        }
    }
    // Sets back the language that was current before the renders.
    LanguageManager::shared().setCurrentLanguage(previous);
}

} // namespace
} // namespace kelvo
