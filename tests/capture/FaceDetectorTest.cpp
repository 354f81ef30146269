// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/CaptureConnection.h"
#include "capture/camera/CaptureDevice.h"
#include "capture/face/FaceDetector.h"
#include "capture/face/FaceTracker.h"
#include "capture/camera/VirtualCamera.h"
#include "capture/face/search/FaceSearch.h"

#include "core/MainQueue.h"
#include "core/Settings.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using kelvo::FaceDetector;
using kelvo::FaceSearch;
using kelvo::FaceTracker;
using kelvo::PixelBuffer;

namespace {

// Records what the detector reports, and on which thread.
class Recorder : public kelvo::FaceDetectorDelegate {
public:
    // Appends the error's localised text and records the thread it ran on; each call overwrites
    // onMainThread, so it reflects only the latest callback.
    void didFailDetection(const kelvo::Error &error) override
    {
        failures.append(error.localizedDescription());
        onMainThread = kelvo::MainQueue::isMainThread();
    }
    // Appends one list per analysed frame, so results[i] lines up with the i-th delivery, and each
    // entry holds that frame's normalised boxes.
    void didDetectFaces(const QList<QRectF> &boundingBoxes) override
    {
        results.append(boundingBoxes);
        onMainThread = kelvo::MainQueue::isMainThread();
    }

    QStringList failures;
    QList<QList<QRectF>> results;
    // Holds only the latest callback's thread, so after several deliveries a check sees the last
    // one alone.
    bool onMainThread = false;
};

// Loads from the test data folder; a missing file gives a null image, which callers check before
// searching.
QImage portrait()
{
    return QImage(kelvo::test::testDataPath(QStringLiteral("face-portrait.png")));
}

TEST(FaceDetector, FindsTheFaceInThePortraitAndNoneInABlankFrame)
{
    const QImage face = portrait();
    ASSERT_FALSE(face.isNull());
    // A plain white 640×480 frame has nothing face-like in it, so its delivery should carry an
    // empty list.
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);

    auto recorder = std::make_shared<Recorder>();
    FaceDetector detector(recorder);
    detector.detection(PixelBuffer::fromImage(face));
    detector.detection(PixelBuffer::fromImage(blank));
    EXPECT_TRUE(recorder->results.isEmpty()); // delivered later, on the main queue
    // Polls until both deliveries have arrived; the indexes below assume they come in the order
    // the frames were submitted: portrait first, then blank.
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return recorder->results.size() == 2; }));
    EXPECT_TRUE(recorder->onMainThread);
    EXPECT_TRUE(recorder->failures.isEmpty());

    ASSERT_EQ(recorder->results[0].size(), 1);
    const QRectF box = recorder->results[0][0];
    // Normalised to the frame; the portrait's face sits in its upper half, left of centre.
    EXPECT_GT(box.width(), 0.1);
    EXPECT_LT(box.right(), 1.0);
    EXPECT_LT(box.center().y(), 0.5);
    EXPECT_TRUE(recorder->results[1].isEmpty());
}

TEST(FaceDetector, CameraLikeFramesShowExactlyOneFace)
{
    // The portrait as frames reach the server: stretched to the camera's aspect, letterboxed,
    // moved, and squeezed hard by JPEG. The cascade misses faces at coarse scale steps and
    // reports face-like patches beside the face at fine ones; neither may show here.
    struct Case {
        // Field meanings: shift is a horizontal offset given for a 640-pixel-wide frame and scaled
        // to the real width when drawn; quality is the JPEG quality passed to QImage::save.
        QSize size;
        bool stretch;
        int shift;
        int quality;
    };
    const Case cases[] = {
        {{640, 480}, true, 0, 35},    {{640, 480}, true, 0, 15},    {{640, 480}, false, -40, 60},
        {{240, 240}, false, 0, 60},   {{240, 240}, false, -40, 30}, {{320, 240}, false, 0, 10},
        {{1280, 720}, false, 40, 90}, {{480, 640}, false, 40, 30},
    };
    const QImage face = portrait();
    for (const Case &c : cases) {
        QImage frame(c.size, QImage::Format_RGB32);
        // Black shows as bars wherever KeepAspectRatio leaves the scaled portrait narrower or
        // shorter than the frame.
        frame.fill(Qt::black);
        QPainter painter(&frame);
        const QImage scaled =
            face.scaled(c.size, c.stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centres the portrait, then adds the shift scaled to width: 1280 wide with shift 40 moves
        // it 80 pixels right, 240 wide with shift -40 moves it 15 pixels left.
        painter.drawImage((c.size.width() - scaled.width()) / 2 + c.shift * c.size.width() / 640,
                          (c.size.height() - scaled.height()) / 2, scaled);
        // Ends painting before the frame is saved, so every draw is in the pixels that get
        // encoded.
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPEG", c.quality);
        // Searches the decoded JPEG synchronously through the static call; an empty optional would
        // mean the search failed, not that it found no face.
        const auto faces = FaceDetector::detectFaces(QImage::fromData(jpeg));
        ASSERT_TRUE(faces.has_value());
        // The streamed text names the failing case, since all eight run in one test.
        EXPECT_EQ(faces->size(), 1) << c.size.width() << "x" << c.size.height() << " q" << c.quality << " shift "
                                    << c.shift << (c.stretch ? " stretched" : "");
    }
}

TEST(FaceDetector, FindsTheFaceInEveryPixelFormat)
{
    const QImage face = portrait();
    // A YUV frame built from the portrait's luma only still shows the face to a grey-level cascade.
    const QImage gray = face.convertToFormat(QImage::Format_Grayscale8);
    for (const PixelBuffer::Format format :
         {PixelBuffer::Format::Gray8, PixelBuffer::Format::NV12, PixelBuffer::Format::I420}) {
        // Each format is filled with the same grey luma, so only the buffer layout differs between
        // passes.
        PixelBuffer buffer(gray.width(), gray.height(), format);
        // Copies row by row because a plane's bytesPerRow can be wider than the image; only width
        // bytes of each row are real pixels.
        for (int row = 0; row < gray.height(); ++row)
            std::memcpy(buffer.planeData(0) + row * buffer.plane(0).bytesPerRow, gray.constScanLine(row),
                        size_t(gray.width()));
        // Planes after the first hold chroma; 128 is neutral, so the picture stays grey. For a
        // format with one plane the loop body never runs.
        for (qsizetype plane = 1; plane < buffer.planeCount(); ++plane)
            std::memset(buffer.planeData(plane), 128, size_t(buffer.plane(plane).bytes.size()));
        const auto faces = FaceDetector::detectFaces(buffer.toImage());
        ASSERT_TRUE(faces.has_value());
        EXPECT_EQ(faces->size(), 1) << int(format);
    }
}

TEST(FaceDetector, DetectionOnAWorkerThreadIsDeliveredOnTheMainQueue)
{
    auto recorder = std::make_shared<Recorder>();
    FaceDetector detector(recorder);
    const PixelBuffer frame = PixelBuffer::fromImage(portrait());
    // The lambda takes detector and frame by reference; join below returns before either leaves
    // scope.
    std::thread worker([&] { detector.detection(frame); });
    worker.join();
    // Waiting starts only after the worker has returned, so a result must arrive through the main
    // queue, not during the call.
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return recorder->results.size() == 1; }));
    EXPECT_TRUE(recorder->onMainThread);
    EXPECT_EQ(recorder->results[0].size(), 1);
}

// One detector shared by two threads searching at the same time: every search finds the face.
TEST(FaceDetector, TwoThreadsShareOneDetector)
{
    auto recorder = std::make_shared<Recorder>();
    FaceDetector detector(recorder);
    const PixelBuffer frame = PixelBuffer::fromImage(portrait());
    // Two threads with six calls each, so twelve deliveries are expected in all.
    constexpr int perThread = 6;
    auto search = [&] {
        for (int i = 0; i < perThread; ++i)
            detector.detection(frame);
    };
    std::thread first(search);
    std::thread second(search);
    first.join();
    second.join();
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return recorder->results.size() == 2 * perThread; }));
    EXPECT_TRUE(recorder->failures.isEmpty());
    // All twelve deliveries must hold exactly one box; a wrong or empty box list would show that
    // concurrent searches disturbed each other.
    for (const QList<QRectF> &faces : recorder->results)
        EXPECT_EQ(faces.size(), 1);
}

TEST(FaceDetector, ReleasedDetectorDeliversNothing)
{
    auto recorder = std::make_shared<Recorder>();
    auto detector = std::make_unique<FaceDetector>(recorder);
    detector->detection(PixelBuffer::fromImage(portrait()));
    // Destroys the detector while its detection result may still be waiting on the main queue.
    detector.reset();
    bool marker = false;
    // The marker is posted after the reset; the test takes its running as the point by which any
    // earlier queued delivery would also have run.
    kelvo::MainQueue::post([&] { marker = true; });
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return marker; }));
    EXPECT_TRUE(recorder->results.isEmpty());
    EXPECT_TRUE(recorder->failures.isEmpty());
}

TEST(FaceDetector, UnreadableCascadeIsReportedAsAFailure)
{
    // Points the cascade setting at a path that cannot be read, before the detector is built.
    kelvo::Settings::setValue(QString::fromLatin1(FaceDetector::cascadePathKey),
                              QStringLiteral("/nonexistent/cascade.xml"));
    auto recorder = std::make_shared<Recorder>();
    FaceDetector detector(recorder);
    detector.detection(PixelBuffer::fromImage(portrait()));
    // Removes the setting before any assertion, since a failed ASSERT returns early and would
    // leave the bad path set for later tests.
    kelvo::Settings::remove(QString::fromLatin1(FaceDetector::cascadePathKey));
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return !recorder->failures.isEmpty(); }));
    // The failure text has to name the unreadable path.
    EXPECT_TRUE(recorder->failures[0].contains(QStringLiteral("/nonexistent/cascade.xml")));
    EXPECT_TRUE(recorder->results.isEmpty());

    // An empty frame is a failure too, not a crash.
    FaceDetector fine(recorder);
    // A default-constructed PixelBuffer has no frame; it must give a second failure, so failures
    // reaches two.
    fine.detection(PixelBuffer());
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return recorder->failures.size() == 2; }));
}

// A frame of a virtual camera scene as the guidance searches it: upright, mirrored, grey, 300
// pixels on its short side; `paint` changes the upright frame first (the face is at (240, 214),
// some 150 pixels wide, in the centred scene).
QImage searched(const char *scene, qint64 index, const std::function<void(QPainter &, const QImage &)> &paint = {})
{
    // Scenes are named with the "scene:" prefix the virtual camera expects.
    kelvo::VirtualCamera camera(QStringLiteral("scene:") + QLatin1String(scene));
    QImage frame =
        kelvo::CaptureConnection::apply(camera.frame(QSize(640, 480), index), kelvo::VideoOrientation::portrait, true);
    if (paint) {
        QImage painted(frame.size(), QImage::Format_RGB32);
        // Fills with the colour at (2, 2), so corners left bare by a rotation match the scene
        // instead of showing black wedges.
        painted.fill(frame.pixel(2, 2));
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(painter, frame);
        painter.end();
        frame = painted;
    }
    // Hands back the grey working copy scaled so its short side is 300 pixels, the size the
    // searches below work on.
    return FaceSearch::workingCopy(frame, 300);
}

std::function<void(QPainter &, const QImage &)> turnedBy(double degrees)
{
    // Translating to the face, rotating, then translating back pivots the drawing about (240,
    // 214), so the face turns in place; with y pointing down, positive degrees turn clockwise.
    return [degrees](QPainter &painter, const QImage &frame) {
        const QPointF face(240, 214);
        painter.translate(face);
        painter.rotate(degrees);
        painter.translate(-face);
        painter.drawImage(0, 0, frame);
    };
}

TEST(FaceSearch, FindsTiltedAndCoveredFacesAndNoFalseOnes)
{
    if (!kelvo::CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    const auto hand = [](QPainter &painter, const QImage &frame) {
        painter.drawImage(0, 0, frame);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(214, 160, 126));
        // A skin-toned ellipse 110 by 68 pixels, centred 42 pixels below the face centre, covers
        // the mouth and chin.
        painter.drawEllipse(QPointF(240, 256), 55, 34);
    };
    struct Case {
        const char *name;
        const char *scene;
        std::function<void(QPainter &, const QImage &)> paint;
        int faces;
    };
    const Case cases[] = {
        {"upright", "centred", {}, 1},
        {"turned 10 degrees left", "centred", turnedBy(-10), 1},
        {"turned 15 degrees left", "centred", turnedBy(-15), 1},
        {"turned 10 degrees right", "centred", turnedBy(10), 1},
        {"turned 15 degrees right", "centred", turnedBy(15), 1},
        {"a hand over the mouth", "centred", hand, 1},
        {"two people", "two-faces", {}, 2},
        {"two people, turned", "two-faces", turnedBy(12), 2},
        {"an empty room", "empty", {}, 0},
        {"an empty room, turned", "empty", turnedBy(15), 0},
    };
    for (const Case &c : cases) {
        // Frames 0 and 45 give each scene two different moments to search.
        for (const qint64 index : {0, 45}) {
            const QImage image = searched(c.scene, index, c.paint);
            QString error;
            const auto faces = FaceSearch::find(image, {}, &error);
            ASSERT_TRUE(faces) << c.name << " " << error.toStdString();
            ASSERT_EQ(faces->size(), c.faces) << c.name << " frame " << index;
            // Only single-face centred cases have a known place, taken from the upright frame's
            // face at (240, 214).
            if (c.faces == 1 && QLatin1String(c.scene) == QLatin1String("centred")) {
                // Where the face is, turned back into the frame when it was found turned.
                const QPointF centre = faces->first().center();
                // Coordinates are normalised: 240 of 480 is 0.5 and 214 of 640 is about 0.334,
                // each allowed 0.06 either way.
                EXPECT_NEAR(centre.x(), 240.0 / 480, 0.06) << c.name;
                EXPECT_NEAR(centre.y(), 214.0 / 640, 0.06) << c.name;
            }
        }
    }
}

// A flat wall's noise, stretched by the equalisation, once read as a face now and then; a face in
// very dim light is as faint, and still a face.
TEST(FaceSearch, ARecordedPlainWallHoldsNoFaceAndAFaceInDimLightStillDoes)
{
    const auto dimmed = [](double light) {
        QImage image = portrait().convertToFormat(QImage::Format_RGB32);
        QPainter painter(&image);
        // Black laid over with alpha 255 × (1 − light): 0.15 gives alpha 216, and 0.08 gives 234.
        painter.fillRect(image.rect(), QColor(0, 0, 0, int(255 * (1 - light))));
        return image;
    };
    struct Case {
        const char *name;
        QImage image;
        qsizetype faces;
    };
    const Case cases[] = {
        {"a recorded plain wall", QImage(kelvo::test::testDataPath(QStringLiteral("plain-wall-frame.png"))), 0},
        {"a face at 15 % light", dimmed(0.15), 1},
        {"a face at 8 % light", dimmed(0.08), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.image.isNull());
        // A failed search falls back to a three-box list, which matches neither 0 nor 1, so an
        // error cannot pass as "no face".
        EXPECT_EQ(FaceDetector::detectFaces(c.image).value_or(QList<QRectF>{{}, {}, {}}).size(), c.faces);
        EXPECT_EQ(FaceSearch::find(FaceSearch::workingCopy(c.image, 300)).value_or(QList<QRectF>{{}, {}, {}}).size(),
                  c.faces);
    }
}

TEST(FaceSearch, AMissingCascadeOrAnEmptyImageIsAnError)
{
    QString error;
    // An empty image is an error rather than an empty result, and it must fill in the error text.
    EXPECT_EQ(FaceSearch::find(QImage(), {}, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    kelvo::FaceSearchOptions options;
    options.cascade = QStringLiteral("/nonexistent/cascade.xml");
    EXPECT_EQ(FaceSearch::find(portrait(), options, &error), std::nullopt);
    // The same error string is written again; it now has to name the missing cascade file.
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/cascade.xml"))) << error.toStdString();
    // Any image format, and an image too small for a face, are searched without fault.
    EXPECT_EQ(FaceSearch::find(portrait().convertToFormat(QImage::Format_RGB888))->size(), 1);
    QImage tiny(12, 9, QImage::Format_Grayscale8);
    tiny.fill(128);
    // A 12×9 image is too small for any face: the search succeeds with an empty list, which is not
    // the same as an empty optional.
    EXPECT_EQ(FaceSearch::find(tiny), std::optional<QList<QRectF>>(QList<QRectF>()));
}

// The tracker follows each face it found, tilted or not, around itself: two of every three
// searches look only there, and the faces stay found.
TEST(FaceTracker, FollowsEveryFaceAroundItselfAtItsOwnTurn)
{
    if (!kelvo::CaptureDevice::hasVirtualCamera())
        GTEST_SKIP() << "this build has no virtual camera";
    // One search setup is shared, but each case below gets its own tracker built from it.
    FaceDetector::Search search;
    search.scaleStep = 1.3;
    search.minNeighbours = 3;
    search.minFace = 0.13;
    struct Case {
        const char *name;
        const char *scene;
        std::function<void(QPainter &, const QImage &)> paint;
        int faces;
    };
    const Case cases[] = {
        {"one face", "centred", {}, 1},
        {"a face turned 15 degrees", "centred", turnedBy(15), 1},
        {"two people", "two-faces", {}, 2},
        {"no one", "empty", {}, 0},
    };
    for (const Case &c : cases) {
        // A fresh tracker per case keeps faces followed in one scene from carrying into the next.
        FaceTracker tracker(search);
        int local = 0;
        // Even frames 0 to 34 make eighteen searches per case.
        for (qint64 index = 0; index < 36; index += 2) {
            const auto faces = tracker.find(searched(c.scene, index, c.paint));
            ASSERT_TRUE(faces) << c.name;
            EXPECT_EQ(faces->size(), c.faces) << c.name << " frame " << index;
            local += tracker.lastSearchWasWhole() ? 0 : 1;
        }
        // Of eighteen searches, two in three look only around a face, giving twelve; with no one
        // in the scene there is nothing to follow, so every search is whole.
        EXPECT_EQ(local, c.faces == 0 ? 0 : 12) << c.name;
    }
}

} // namespace
