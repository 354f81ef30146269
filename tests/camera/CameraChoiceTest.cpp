// SPDX-License-Identifier: Apache-2.0
// Which camera films, on the two test cameras: the greyscale one, which the system marks as its
// default (and Qt lists first), and the colour one.
#include "CaptureTestSupport.h"
#include "FakeCamera.h"
#include "TestSupport.h"

#include "capture/camera/CameraSource.h"
#include "capture/camera/CaptureDevice.h"
#include "core/Settings.h"

#include <kelvo/Camera.h>

#include <QMediaDevices>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test::FakeCamera;

class CameraChoiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(colour && grey) << "the test cameras' plugin was not loaded"; }

    test::ScopedVariable variable{CaptureDevice::cameraChoiceVariable, QByteArray()};
    test::SettingsSandbox settings;
    const std::optional<QCameraDevice> colour = FakeCamera::device();
    const std::optional<QCameraDevice> grey = FakeCamera::device(FakeCamera::greyscaleName);
};

TEST_F(CameraChoiceTest, TheHostSeesBothCamerasAndWhichIsTheDefault)
{
    const QList<Camera> listed = cameras();
    const auto find = [&](const char *description) {
        return std::find_if(listed.begin(), listed.end(),
                            [&](const Camera &camera) { return camera.description == QLatin1String(description); });
    };
    const auto greyListed = find(FakeCamera::greyscaleName);
    const auto colourListed = find(FakeCamera::name);
    ASSERT_NE(greyListed, listed.end());
    ASSERT_NE(colourListed, listed.end());
    // The greyscale camera is the default and comes first: taking either would film in grey.
    EXPECT_LT(greyListed, colourListed);
    EXPECT_EQ(colourListed->id, QString::fromUtf8(colour->id()));
    EXPECT_EQ(greyListed->id, QString::fromUtf8(grey->id()));
    EXPECT_TRUE(greyListed->isDefault);
    EXPECT_FALSE(colourListed->isDefault);
    EXPECT_TRUE(CaptureDevice::isGreyscaleOnly(*grey));
    EXPECT_FALSE(CaptureDevice::isGreyscaleOnly(*colour));
}

// The camera of each role as the host's settings name it (what Options::setCamera() and
// setDocumentCamera() set): unnamed, the system's default unless it gives greyscale pictures only
// (then the first camera that gives colour); a named one, whatever it gives.
TEST_F(CameraChoiceTest, TheGreyscaleDefaultIsSkippedANamedCameraIsUsed)
{
    const QString colourId = QString::fromUtf8(colour->id());
    const QString greyId = QString::fromUtf8(grey->id());
    const QString missing = QStringLiteral("/dev/video-not-there");
    const QString none; // no camera
    const QString virtualCamera = QStringLiteral("Virtual camera");
    const QString colourName = QString::fromLatin1(FakeCamera::name);
    const QString greyName = QString::fromLatin1(FakeCamera::greyscaleName);
    const struct {
        QString face;     // "KelvoCamera"; empty: unset
        QString document; // "KelvoDocumentCamera"; empty: unset
        QString filmsFace;
        QString filmsDocument;
    } cases[] = {
        {{}, {}, colourName, colourName},
        {QStringLiteral("auto"), {}, colourName, colourName},
        {QStringLiteral("qt"), {}, colourName, colourName},
        {greyId, {}, greyName, colourName},
        {colourId, greyId, colourName, greyName},
        {{}, greyId, colourName, greyName},
        {missing, {}, CaptureDevice::hasVirtualCamera() ? virtualCamera : none, colourName},
        {{}, missing, colourName, CaptureDevice::hasVirtualCamera() ? virtualCamera : none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(("face " + c.face + ", document " + c.document).toStdString());
        QVariantMap values;
        if (!c.face.isEmpty())
            values.insert(QString::fromLatin1(CaptureDevice::cameraChoiceKey), c.face);
        if (!c.document.isEmpty())
            values.insert(QString::fromLatin1(CaptureDevice::documentCameraChoiceKey), c.document);
        Settings::setHostValues(values);
        const auto face = CaptureDevice::defaultDevice(MediaType::video, CaptureDevicePosition::front);
        const auto document =
            CaptureDevice::defaultDevice(MediaType::video, CaptureDevicePosition::back,
                                         QString::fromLatin1(CaptureDevice::signatureScene), CameraRole::document);
        EXPECT_EQ((face ? face->localizedName() : none).toStdString(), c.filmsFace.toStdString());
        EXPECT_EQ((document ? document->localizedName() : none).toStdString(), c.filmsDocument.toStdString());
    }
    Settings::setHostValues({});
}

// A greyscale camera the host named films like any other: the recorder gets upright frames of the
// size it asked for, grey, with the picture in them.
TEST_F(CameraChoiceTest, ANamedGreyscaleCameraFilms)
{
    Settings::setHostValues({{QString::fromLatin1(CaptureDevice::cameraChoiceKey), QString::fromUtf8(grey->id())}});
    const auto device = CaptureDevice::defaultDevice(MediaType::video, CaptureDevicePosition::front);
    Settings::setHostValues({});
    ASSERT_NE(device, nullptr);
    QString error;
    const std::unique_ptr<CameraSource> source = device->makeSource(&error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    std::mutex mutex;
    QImage last;
    std::atomic<int> frames{0};
    ASSERT_TRUE(source->start(QSize(640, 480), [&](const QImage &frame, qint64) {
        std::lock_guard lock(mutex);
        last = frame;
        ++frames;
    }));
    ASSERT_TRUE(test::waitUntil([&] { return frames > 3; }, 5s));
    source->stop();
    std::lock_guard lock(mutex);
    ASSERT_EQ(last.size(), QSize(640, 480));
    const QRgb middle = last.pixel(320, 200);
    EXPECT_EQ(qRed(middle), qGreen(middle));
    EXPECT_EQ(qGreen(middle), qBlue(middle));
    EXPECT_NE(middle, last.pixel(2, 2)); // the portrait, not an empty picture
}

} // namespace
} // namespace kelvo
