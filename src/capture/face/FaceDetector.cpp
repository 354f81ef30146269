// SPDX-License-Identifier: Apache-2.0
#include "capture/face/FaceDetector.h"

#include "capture/face/search/FaceSearch.h"

#include "core/MainQueue.h"
#include "core/Settings.h"

#include <QFileInfo>
#include <QPointer>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace kelvo {

namespace {

constexpr double relativeConfidence = 0.5;

} // namespace

struct FaceDetector::Classifier {
    QString path;
    cv::CascadeClassifier cascade;
    bool loaded = false;
    std::mutex searching; // a cascade keeps working state of its own: one search at a time

    explicit Classifier(const QString &file) : path(file)
    {
        // CascadeClassifier::load prints to stderr and may throw on a malformed file.
        try {
            loaded = QFileInfo(file).isFile() && cascade.load(file.toStdString());
        } catch (const cv::Exception &) {
            loaded = false;
        }
    }

    std::optional<QList<QRectF>> find(const QImage &image, const Search &search, QString *error)
    {
        if (!loaded) {
            if (error)
                *error = QStringLiteral("the face cascade %1 could not be loaded").arg(path);
            return std::nullopt;
        }
        if (image.isNull()) {
            if (error)
                *error = QStringLiteral("the frame is empty");
            return std::nullopt;
        }
        const std::lock_guard lock(searching);
        // Large frames are searched at a working size: a face fills much of a selfie frame, and
        // the cascade's time grows with the pixel count.
        QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        if (std::max(gray.width(), gray.height()) > search.maxSide)
            gray = gray.scaled(search.maxSide, search.maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A read-only view: the caller's grey image is not copied.
        const cv::Mat view(gray.height(), gray.width(), CV_8UC1, const_cast<uchar *>(gray.constBits()),
                           size_t(gray.bytesPerLine()));
        const QRect region = QRectF(search.region.x() * gray.width(), search.region.y() * gray.height(),
                                    search.region.width() * gray.width(), search.region.height() * gray.height())
                                 .toAlignedRect()
                             & QRect(0, 0, gray.width(), gray.height());
        const int shortSide = std::min(gray.width(), gray.height());
        // Faces smaller than that (by default a tenth of the frame's short side) are noise for a
        // selfie clip.
        const int smallest = std::max(24, int(shortSide * search.minFace));
        const int largest = search.maxFace > 0 ? int(shortSide * search.maxFace) : 0;
        if (region.width() < smallest || region.height() < smallest || (largest > 0 && largest < smallest))
            return QList<QRectF>();
        cv::Mat equalized;
        cv::equalizeHist(view(cv::Rect(region.x(), region.y(), region.width(), region.height())), equalized);
        std::vector<cv::Rect> found;
        std::vector<int> levels;
        std::vector<double> weights;
        try {
            cascade.detectMultiScale(equalized, found, levels, weights, search.scaleStep, search.minNeighbours, 0,
                                     cv::Size(smallest, smallest), cv::Size(largest, largest), true);
        } catch (const cv::Exception &exception) {
            if (error)
                *error = QString::fromStdString(exception.what());
            return std::nullopt;
        }
        // A flat patch is no face, however its equalised noise reads.
        std::vector<bool> flat(found.size());
        for (size_t i = 0; i < found.size(); ++i) {
            const cv::Rect rect = found[i] + cv::Point(region.x(), region.y());
            flat[i] = FaceSearch::isFlat(gray, QRect(rect.x, rect.y, rect.width, rect.height));
        }
        // The cascade also answers, weakly, for face-like patches beside a real face (a helmet, a
        // badge). A detection under half the confidence of the strongest one in the frame is taken
        // as such noise; two real faces score alike and are both kept.
        double strongest = 0.0;
        for (size_t i = 0; i < found.size() && i < weights.size(); ++i)
            if (!flat[i])
                strongest = std::max(strongest, weights[i]);
        const double weakestKept = strongest > 0 ? strongest * relativeConfidence : -HUGE_VAL;
        QList<QRectF> boxes;
        for (size_t i = 0; i < found.size(); ++i) {
            if (flat[i] || (i < weights.size() && weights[i] < weakestKept))
                continue;
            const cv::Rect rect = found[i] + cv::Point(region.x(), region.y());
            boxes.append(QRectF(double(rect.x) / gray.width(), double(rect.y) / gray.height(),
                                double(rect.width) / gray.width(), double(rect.height) / gray.height()));
        }
        return boxes;
    }
};

FaceDetector::FaceDetector(std::weak_ptr<FaceDetectorDelegate> delegate, QObject *parent)
    : QObject(parent), m_delegate(std::move(delegate)), m_classifier(std::make_unique<Classifier>(cascadePath()))
{
}

FaceDetector::~FaceDetector() = default;

QString FaceDetector::cascadePath()
{
    return Settings::value(QString::fromLatin1(cascadePathKey), QString::fromLatin1(defaultCascadePath)).toString();
}

void FaceDetector::detection(const PixelBuffer &imageBuffer)
{
    QString error;
    const std::optional<QList<QRectF>> faces = m_classifier->find(imageBuffer.toImage(), Search{}, &error);
    QPointer<FaceDetector> self(this);
    MainQueue::post([self, faces, error] {
        if (!self)
            return;
        const std::shared_ptr<FaceDetectorDelegate> delegate = self->m_delegate.lock();
        if (!delegate)
            return;
        if (faces)
            delegate->didDetectFaces(*faces);
        else
            delegate->didFailDetection(CustomError(error));
    });
}

std::optional<QList<QRectF>> FaceDetector::detectFaces(const QImage &image, QString *error, const QString &path)
{
    return searchWith(image, Search{}, error, path);
}

std::optional<QList<QRectF>> FaceDetector::detectFaces(const QImage &image, const Search &search, QString *error)
{
    return searchWith(image, search, error, {});
}

std::optional<QList<QRectF>> FaceDetector::searchWith(const QImage &image, const Search &search, QString *error,
                                                      const QString &path)
{
    // One loaded cascade per thread and file: loading takes far longer than a search.
    thread_local std::map<QString, std::unique_ptr<Classifier>> classifiers;
    const QString file = path.isEmpty() ? cascadePath() : path;
    std::unique_ptr<Classifier> &classifier = classifiers[file];
    if (!classifier)
        classifier = std::make_unique<Classifier>(file);
    return classifier->find(image, search, error);
}

} // namespace kelvo
