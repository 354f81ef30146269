#include "capture/FaceDetector.h"

#include "core/MainQueue.h"
#include "core/Settings.h"
#include "TestSupport.h"

#include <QImage>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

using kelvo::FaceDetector;
using kelvo::PixelBuffer;

namespace {

// Records what the detector reports, and on which thread.
class Recorder : public kelvo::FaceDetectorDelegate {
public:
    void didFailDetection(const kelvo::Error &error) override
    {
        failures.append(error.localizedDescription());
        onMainThread = kelvo::MainQueue::isMainThread();
    }
    void didDetectFaces(const QList<QRectF> &boundingBoxes) override
    {
        results.append(boundingBoxes);
        onMainThread = kelvo::MainQueue::isMainThread();
    }

    QStringList failures;
    QList<QList<QRectF>> results;
    bool onMainThread = false;
};

QImage portrait()
{
    return QImage(kelvo::test::testDataPath(QStringLiteral("face-portrait.png")));
}

TEST(FaceDetector, FindsTheFaceInThePortraitAndNoneInABlankFrame)
{
    const QImage face = portrait();
    ASSERT_FALSE(face.isNull());
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);

    auto recorder = std::make_shared<Recorder>();
    FaceDetector detector(recorder);
    detector.detection(PixelBuffer::fromImage(face));
    detector.detection(PixelBuffer::fromImage(blank));
    EXPECT_TRUE(recorder->results.isEmpty());   // delivered later, on the main queue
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

TEST(FaceDetector, FindsTheFaceInEveryPixelFormat)
{
    const QImage face = portrait();
    // A YUV frame built from the portrait's luma only still shows the face to a grey-level cascade.
    const QImage gray = face.convertToFormat(QImage::Format_Grayscale8);
    for (const PixelBuffer::Format format : {PixelBuffer::Format::Gray8, PixelBuffer::Format::NV12, PixelBuffer::Format::I420}) {
        PixelBuffer buffer(gray.width(), gray.height(), format);
        for (int row = 0; row < gray.height(); ++row)
            std::memcpy(buffer.planeData(0) + row * buffer.plane(0).bytesPerRow, gray.constScanLine(row), size_t(gray.width()));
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
    std::thread worker([&] { detector.detection(frame); });
    worker.join();
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return recorder->results.size() == 1; }));
    EXPECT_TRUE(recorder->onMainThread);
    EXPECT_EQ(recorder->results[0].size(), 1);
}

TEST(FaceDetector, ReleasedDetectorDeliversNothing)
{
    auto recorder = std::make_shared<Recorder>();
    auto detector = std::make_unique<FaceDetector>(recorder);
    detector->detection(PixelBuffer::fromImage(portrait()));
    detector.reset();
    bool marker = false;
    kelvo::MainQueue::post([&] { marker = true; });
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return marker; }));
    EXPECT_TRUE(recorder->results.isEmpty());
    EXPECT_TRUE(recorder->failures.isEmpty());
}

TEST(FaceDetector, UnreadableCascadeIsReportedAsAFailure)
{
    kelvo::Settings::setValue(QString::fromLatin1(FaceDetector::cascadePathKey), QStringLiteral("/nonexistent/cascade.xml"));
    auto recorder = std::make_shared<Recorder>();
    FaceDetector detector(recorder);
    detector.detection(PixelBuffer::fromImage(portrait()));
    kelvo::Settings::remove(QString::fromLatin1(FaceDetector::cascadePathKey));
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return !recorder->failures.isEmpty(); }));
    EXPECT_TRUE(recorder->failures[0].contains(QStringLiteral("/nonexistent/cascade.xml")));
    EXPECT_TRUE(recorder->results.isEmpty());

    // An empty frame is a failure too, not a crash.
    FaceDetector fine(recorder);
    fine.detection(PixelBuffer());
    ASSERT_TRUE(kelvo::test::waitUntil([&] { return recorder->failures.size() == 2; }));
}

} // namespace
