// SPDX-License-Identifier: Apache-2.0
#include "capture/face/search/FaceSearch.h"

#include <QFileInfo>
#include <QSysInfo>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace kelvo {

namespace {

// The cascade also answers, weakly, for face-like patches beside a real face (a helmet, a badge).
// A detection under half the confidence of the strongest one in the image is taken as such noise;
// two real faces score alike and are both kept.
constexpr double relativeConfidence = 0.5;

struct Cascade {
    cv::CascadeClassifier classifier;
    bool loaded = false;

    explicit Cascade(const QString &file)
    {
        // CascadeClassifier::load prints to stderr and may throw on a malformed file.
        try {
            loaded = QFileInfo(file).isFile() && classifier.load(file.toStdString());
        } catch (const cv::Exception &) {
            loaded = false;
        }
    }
};

struct Hit {
    cv::Rect2d box; // in pixels of the searched image
    double weight;
};

// The upright faces in `gray` (already equalised), between `smallest` and `largest` pixels wide.
std::vector<Hit> upright(cv::CascadeClassifier &classifier, const cv::Mat &gray, const FaceSearch::Options &options,
                         int smallest, int largest)
{
    std::vector<cv::Rect> found;
    std::vector<int> levels;
    std::vector<double> weights;
    classifier.detectMultiScale(gray, found, levels, weights, options.scaleStep, options.minNeighbours, 0,
                                cv::Size(smallest, smallest), cv::Size(largest, largest), true);
    std::vector<Hit> hits;
    for (size_t i = 0; i < found.size(); ++i)
        hits.push_back({cv::Rect2d(found[i]), i < weights.size() ? weights[i] : 0.0});
    return hits;
}

// The faces in `gray` turned by `degrees` about its centre, placed back where they lie in `gray`
// (a box of the same size about the turned-back centre).
std::vector<Hit> turned(cv::CascadeClassifier &classifier, const cv::Mat &gray, double degrees,
                        const FaceSearch::Options &options, int smallest, int largest)
{
    const cv::Point2f centre(float(gray.cols) / 2, float(gray.rows) / 2);
    const cv::Mat turn = cv::getRotationMatrix2D(centre, degrees, 1.0);
    cv::Mat rotated;
    cv::warpAffine(gray, rotated, turn, gray.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::Mat back;
    cv::invertAffineTransform(turn, back);
    // The turned looks come after an upright one found nothing, or follow a face found turned: one
    // more overlapping hit is asked of them, which a face in the turned image has to spare and the
    // face-like patches of a frame (a helmet, a model on a shelf) seldom do.
    FaceSearch::Options stricter = options;
    ++stricter.minNeighbours;
    std::vector<Hit> hits = upright(classifier, rotated, stricter, smallest, largest);
    for (Hit &hit : hits) {
        const double x = hit.box.x + hit.box.width / 2;
        const double y = hit.box.y + hit.box.height / 2;
        const double cx = back.at<double>(0, 0) * x + back.at<double>(0, 1) * y + back.at<double>(0, 2);
        const double cy = back.at<double>(1, 0) * x + back.at<double>(1, 1) * y + back.at<double>(1, 2);
        hit.box.x = cx - hit.box.width / 2;
        hit.box.y = cy - hit.box.height / 2;
    }
    return hits;
}

} // namespace

std::optional<QList<QRectF>> FaceSearch::find(const QImage &image, const Options &options, QString *error,
                                              double *turnFound)
{
    // Loading takes far longer than a search.
    thread_local std::map<QString, std::unique_ptr<Cascade>> cascades;
    const QString file = options.cascade.isEmpty() ? QString::fromLatin1(cascadeFile) : options.cascade;
    std::unique_ptr<Cascade> &cascade = cascades[file];
    if (!cascade)
        cascade = std::make_unique<Cascade>(file);
    if (!cascade->loaded) {
        if (error)
            *error = QStringLiteral("the face cascade %1 could not be loaded").arg(file);
        return std::nullopt;
    }
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("the frame is empty");
        return std::nullopt;
    }
    const QImage gray =
        image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
    // A read-only view: the caller's grey image is not copied.
    const cv::Mat view(gray.height(), gray.width(), CV_8UC1, const_cast<uchar *>(gray.constBits()),
                       size_t(gray.bytesPerLine()));
    const QRect region = QRectF(options.region.x() * gray.width(), options.region.y() * gray.height(),
                                options.region.width() * gray.width(), options.region.height() * gray.height())
                             .toAlignedRect()
                         & QRect(0, 0, gray.width(), gray.height());
    const int shortSide = std::min(gray.width(), gray.height());
    const int smallest = std::max(24, int(shortSide * options.minFace));
    const int largest = options.maxFace > 0 ? int(shortSide * options.maxFace) : 0;
    if (region.width() < smallest || region.height() < smallest || (largest > 0 && largest < smallest))
        return QList<QRectF>();
    cv::Mat equalized;
    cv::equalizeHist(view(cv::Rect(region.x(), region.y(), region.width(), region.height())), equalized);
    // The turn asked for first, then the others.
    std::vector<double> turns{options.turn};
    if (options.turnedRetries)
        for (const double degrees : {0.0, retryTurn, -retryTurn})
            if (degrees != options.turn)
                turns.push_back(degrees);
    std::vector<Hit> hits;
    try {
        for (const double degrees : turns) {
            hits = degrees == 0 ? upright(cascade->classifier, equalized, options, smallest, largest)
                                : turned(cascade->classifier, equalized, degrees, options, smallest, largest);
            if (turnFound)
                *turnFound = degrees;
            if (!hits.empty())
                break;
        }
    } catch (const cv::Exception &exception) {
        if (error)
            *error = QString::fromStdString(exception.what());
        return std::nullopt;
    }
    // A flat patch is no face, however its equalised noise reads.
    std::erase_if(hits, [&](const Hit &hit) {
        return isFlat(gray, QRectF(hit.box.x + region.x(), hit.box.y + region.y(), hit.box.width, hit.box.height)
                                .toAlignedRect());
    });
    double strongest = 0;
    for (const Hit &hit : hits)
        strongest = std::max(strongest, hit.weight);
    const double weakestKept = strongest > 0 ? strongest * relativeConfidence : -HUGE_VAL;
    // One face now and then comes back twice, at neighbouring sizes (in a turned look above all):
    // a hit centred inside a larger one is the same face.
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.box.area() > b.box.area(); });
    std::vector<cv::Rect2d> kept;
    QList<QRectF> faces;
    for (const Hit &hit : hits) {
        const cv::Point2d centre(hit.box.x + hit.box.width / 2, hit.box.y + hit.box.height / 2);
        if (hit.weight < weakestKept
            || std::any_of(kept.begin(), kept.end(), [&](const cv::Rect2d &face) { return face.contains(centre); }))
            continue;
        kept.push_back(hit.box);
        faces.append(QRectF((hit.box.x + region.x()) / gray.width(), (hit.box.y + region.y()) / gray.height(),
                            hit.box.width / gray.width(), hit.box.height / gray.height()));
    }
    return faces;
}

bool FaceSearch::isFlat(const QImage &gray, const QRect &box)
{
    const QRect inside = box & gray.rect();
    if (inside.isEmpty() || gray.format() != QImage::Format_Grayscale8)
        return false;
    const cv::Mat view(gray.height(), gray.width(), CV_8UC1, const_cast<uchar *>(gray.constBits()),
                       size_t(gray.bytesPerLine()));
    cv::Scalar mean, spread;
    cv::meanStdDev(view(cv::Rect(inside.x(), inside.y(), inside.width(), inside.height())), mean, spread);
    return spread[0] < minimumContrast;
}

QImage FaceSearch::workingCopy(const QImage &frame, int shortSide)
{
    if (frame.isNull())
        return {};
    const double scale = std::min(1.0, double(shortSide) / std::max(1, std::min(frame.width(), frame.height())));
    const QSize size(std::max(1, int(std::lround(frame.width() * scale))),
                     std::max(1, int(std::lround(frame.height() * scale))));
    // Converted and scaled by OpenCV in one pass each (Qt's smooth scaling of a camera frame alone
    // takes milliseconds).
    QImage converted;
    cv::Mat gray;
    const bool bgra = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                      && (frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32
                          || frame.format() == QImage::Format_ARGB32_Premultiplied);
    if (bgra) {
        // 0xAARRGGBB words: blue, green, red, alpha in memory. Camera frames are opaque.
        const cv::Mat view(frame.height(), frame.width(), CV_8UC4, const_cast<uchar *>(frame.constBits()),
                           size_t(frame.bytesPerLine()));
        cv::cvtColor(view, gray, cv::COLOR_BGRA2GRAY);
    } else {
        converted = frame.convertToFormat(QImage::Format_Grayscale8);
        gray = cv::Mat(converted.height(), converted.width(), CV_8UC1, const_cast<uchar *>(converted.constBits()),
                       size_t(converted.bytesPerLine()));
    }
    QImage small(size, QImage::Format_Grayscale8);
    cv::Mat target(small.height(), small.width(), CV_8UC1, small.bits(), size_t(small.bytesPerLine()));
    cv::resize(gray, target, target.size(), 0, 0, cv::INTER_AREA);
    return small;
}

} // namespace kelvo
