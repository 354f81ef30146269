// SPDX-License-Identifier: Apache-2.0
// Face detectors side by side on one labelled table of frames, run by hand on one core:
//   QT_QPA_PLATFORM=offscreen taskset -c 1 build/bench/kelvo_detector_bench [table] [--save DIR]
// The frames are the virtual camera's scenes as the recorder's preview shows them (480x640,
// upright, mirrored), and the same scenes turned, dimmed, blurred, scaled, half out of the frame,
// with a hand over the mouth, with glasses and with a scarf over the hair; the empty and two-face
// scenes count the false faces. Each detector searches the guidance's grey working copy (300
// pixels on its short side) for faces of at least 13 % of that side, as the guidance does. A frame
// counts as found when exactly the labelled number of faces comes back. Times are of one search of
// the whole working copy, in the time the searching thread ran (CPU time, so that a machine shared
// with other work does not inflate them; run it a few times all the same).
#include "capture/camera/CaptureConnection.h"
#include "capture/face/FaceDetector.h"
#include "capture/camera/VirtualCamera.h"
#include "capture/face/search/FaceSearch.h"

#include "FaceTally.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#if KELVO_BENCH_DLIB
#include <dlib/image_processing/frontal_face_detector.h>
#endif

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace kelvo;

// One labelled frame: what it shows, how many faces, and the group it counts in.
struct Sample {
    QString group;
    QString name;
    QImage frame; // 480x640, as the preview shows it
    int faces;
};

constexpr int searchShortSide = 300;
constexpr double minFace = 0.13;

// Where the centred scene's face lies in the upright 480x640 frame (the scenes' own placing),
// and its width (the portrait's face, chin to hairline about 1.3 times that high).
constexpr QPointF faceCentre(240, 214);
constexpr double faceWidth = 154;

QImage upright(VirtualCamera &camera, int index)
{
    return CaptureConnection::apply(camera.frame(QSize(640, 480), index), VideoOrientation::portrait, true);
}

// `frame` painted again through `paint` on its own wall colour.
QImage repainted(const QImage &frame, const std::function<void(QPainter &)> &paint)
{
    QImage out(frame.size(), QImage::Format_RGB32);
    out.fill(frame.pixel(2, frame.height() / 2));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return out;
}

QImage turned(const QImage &frame, double degrees, QPointF about = faceCentre)
{
    return repainted(frame, [&](QPainter &p) {
        p.translate(about);
        p.rotate(degrees);
        p.translate(-about);
        p.drawImage(0, 0, frame);
    });
}

QImage scaledAbout(const QImage &frame, double factor)
{
    return repainted(frame, [&](QPainter &p) {
        p.translate(faceCentre);
        p.scale(factor, factor);
        p.translate(-faceCentre);
        p.drawImage(0, 0, frame);
    });
}

QImage dimmed(const QImage &frame, double light)
{
    return repainted(frame, [&](QPainter &p) {
        p.drawImage(0, 0, frame);
        p.fillRect(frame.rect(), QColor(0, 0, 0, int(std::lround(255 * (1 - light)))));
    });
}

QImage blurred(const QImage &frame, double sigma)
{
    QImage out = frame.convertToFormat(QImage::Format_RGB32);
    cv::Mat view(out.height(), out.width(), CV_8UC4, out.bits(), size_t(out.bytesPerLine()));
    cv::GaussianBlur(view, view, cv::Size(), sigma);
    return out;
}

// Things worn or held in front of the face, placed on the centred scene's face.
QImage withHand(const QImage &frame)
{
    return repainted(frame, [&](QPainter &p) {
        p.drawImage(0, 0, frame);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(214, 160, 126));
        p.drawEllipse(faceCentre + QPointF(0, 0.27 * faceWidth), 0.36 * faceWidth, 0.22 * faceWidth);
    });
}

QImage withGlasses(const QImage &frame)
{
    return repainted(frame, [&](QPainter &p) {
        p.drawImage(0, 0, frame);
        p.setPen(QPen(QColor(25, 25, 30), 0.03 * faceWidth));
        p.setBrush(QColor(40, 40, 50, 40));
        const double eyeY = faceCentre.y() - 0.08 * faceWidth;
        const double r = 0.15 * faceWidth;
        p.drawEllipse(QPointF(faceCentre.x() - 0.22 * faceWidth, eyeY), r, r * 0.85);
        p.drawEllipse(QPointF(faceCentre.x() + 0.22 * faceWidth, eyeY), r, r * 0.85);
        p.drawLine(QPointF(faceCentre.x() - 0.22 * faceWidth + r, eyeY),
                   QPointF(faceCentre.x() + 0.22 * faceWidth - r, eyeY));
    });
}

QImage withScarf(const QImage &frame)
{
    return repainted(frame, [&](QPainter &p) {
        p.drawImage(0, 0, frame);
        QPainterPath head;
        head.addEllipse(faceCentre + QPointF(0, -0.12 * faceWidth), 0.78 * faceWidth, 0.95 * faceWidth);
        QPainterPath face;
        face.addEllipse(faceCentre + QPointF(0, 0.08 * faceWidth), 0.44 * faceWidth, 0.6 * faceWidth);
        p.fillPath(head.subtracted(face), QColor(52, 70, 120));
    });
}

QImage halfOut(const QImage &frame)
{
    return repainted(frame, [&](QPainter &p) { p.drawImage(QPointF(-faceCentre.x(), 0), frame); });
}

QList<Sample> labelledTable()
{
    QList<Sample> table;
    const int frames[] = {0, 37, 91};
    struct Scene {
        const char *name;
        int faces;
    };
    const Scene scenes[] = {{"centred", 1}, {"far", 1},     {"close", 1},     {"off-centre", 1},
                            {"dark", 1},    {"backlit", 1}, {"two-faces", 2}, {"empty", 0}};
    for (const Scene &scene : scenes) {
        VirtualCamera camera(QStringLiteral("scene:") + QLatin1String(scene.name));
        const QString group = scene.faces == 0   ? QStringLiteral("empty")
                              : scene.faces == 2 ? QStringLiteral("crowd")
                                                 : QStringLiteral("scenes");
        for (const int index : frames) {
            const QImage frame = upright(camera, index);
            const QString name = QStringLiteral("%1 #%2").arg(QLatin1String(scene.name)).arg(index);
            table.append({group, name, frame, scene.faces});
            for (const double degrees : {-15.0, -10.0, 10.0, 15.0}) {
                // Each scene's faces turn about their own place: the centred face's, or the frame's
                // middle for the others.
                const bool centred = QLatin1String(scene.name) == QLatin1String("centred")
                                     || QLatin1String(scene.name) == QLatin1String("dark")
                                     || QLatin1String(scene.name) == QLatin1String("backlit");
                table.append({scene.faces == 1   ? QStringLiteral("turned")
                              : scene.faces == 0 ? QStringLiteral("empty")
                                                 : QStringLiteral("crowd"),
                              QStringLiteral("%1 turned %2").arg(name).arg(degrees),
                              turned(frame, degrees, centred ? faceCentre : QPointF(240, 250)), scene.faces});
            }
        }
    }
    VirtualCamera centred(QStringLiteral("scene:centred"));
    for (const int index : frames) {
        const QImage frame = upright(centred, index);
        const QString at = QStringLiteral(" #%1").arg(index);
        table.append({QStringLiteral("half light"), QStringLiteral("half light") + at, dimmed(frame, 0.5), 1});
        table.append({QStringLiteral("blurred"), QStringLiteral("blurred") + at, blurred(frame, 3.0), 1});
        for (const double size : {0.45, 0.65, 1.0, 1.35, 1.7})
            table.append(
                {QStringLiteral("sizes"), QStringLiteral("size %1").arg(size) + at, scaledAbout(frame, size), 1});
        table.append({QStringLiteral("half out"), QStringLiteral("half out") + at, halfOut(frame), 1});
        table.append({QStringLiteral("hand"), QStringLiteral("hand over the mouth") + at, withHand(frame), 1});
        table.append({QStringLiteral("glasses"), QStringLiteral("glasses") + at, withGlasses(frame), 1});
        table.append({QStringLiteral("scarf"), QStringLiteral("scarf") + at, withScarf(frame), 1});
    }
    return table;
}

// The guidance's working copy: grey, 300 pixels on its short side.
cv::Mat workingCopy(const QImage &frame)
{
    const QImage gray = frame.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat view(gray.height(), gray.width(), CV_8UC1, const_cast<uchar *>(gray.constBits()),
                       size_t(gray.bytesPerLine()));
    const double scale = double(searchShortSide) / std::min(gray.width(), gray.height());
    cv::Mat small;
    cv::resize(view, small, cv::Size(), scale, scale, cv::INTER_AREA);
    return small;
}

using Detector = std::function<std::vector<cv::Rect>(const cv::Mat &gray)>;

Detector cascade(const char *file, double step, int neighbours)
{
    auto classifier = std::make_shared<cv::CascadeClassifier>(std::string(file));
    return [classifier, step, neighbours](const cv::Mat &gray) {
        cv::Mat equalized;
        cv::equalizeHist(gray, equalized);
        const int smallest = std::max(24, int(std::min(gray.cols, gray.rows) * minFace));
        std::vector<cv::Rect> found;
        classifier->detectMultiScale(equalized, found, step, neighbours, 0, cv::Size(smallest, smallest));
        return found;
    };
}

#if KELVO_BENCH_DLIB
// dlib's HOG detector looks for faces of 80 pixels and more: `upscale` enlarges the working copy
// first so that the smallest face the guidance wants is that large.
Detector hog(double upscale)
{
    auto detector = std::make_shared<dlib::frontal_face_detector>(dlib::get_frontal_face_detector());
    return [detector, upscale](const cv::Mat &gray) {
        cv::Mat scaled;
        if (upscale != 1.0)
            cv::resize(gray, scaled, cv::Size(), upscale, upscale, cv::INTER_LINEAR);
        else
            scaled = gray;
        dlib::array2d<unsigned char> image(scaled.rows, scaled.cols);
        for (int y = 0; y < scaled.rows; ++y)
            std::copy_n(scaled.ptr<uchar>(y), scaled.cols, &image[y][0]);
        std::vector<cv::Rect> found;
        for (const dlib::rectangle &r : (*detector)(image))
            found.emplace_back(int(r.left() / upscale), int(r.top() / upscale), int(r.width() / upscale),
                               int(r.height() / upscale));
        return found;
    };
}
#endif

// The project's shared search, as the guidance runs it.
Detector shared(bool turnedRetries)
{
    return [turnedRetries](const cv::Mat &gray) {
        const QImage image(gray.data, gray.cols, gray.rows, int(gray.step), QImage::Format_Grayscale8);
        FaceSearch::Options options;
        options.minFace = minFace;
        options.turnedRetries = turnedRetries;
        std::vector<cv::Rect> found;
        if (const auto faces = FaceSearch::find(image, options))
            for (const QRectF &f : *faces)
                found.emplace_back(int(f.x() * gray.cols), int(f.y() * gray.rows), int(f.width() * gray.cols),
                                   int(f.height() * gray.rows));
        return found;
    };
}

// `detector`, and when it finds nothing, the frame turned by -12 and +12 degrees (the faces found
// are turned back into the frame).
Detector withTurnedRetries(Detector detector)
{
    return [detector](const cv::Mat &gray) {
        std::vector<cv::Rect> found = detector(gray);
        for (const double degrees : {12.0, -12.0}) {
            if (!found.empty())
                break;
            const cv::Point2f centre(gray.cols / 2.0f, gray.rows / 2.0f);
            const cv::Mat turn = cv::getRotationMatrix2D(centre, degrees, 1.0);
            cv::Mat rotated;
            cv::warpAffine(gray, rotated, turn, gray.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            cv::Mat back;
            cv::invertAffineTransform(turn, back);
            for (const cv::Rect &r : detector(rotated)) {
                const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
                const double x = back.at<double>(0, 0) * cx + back.at<double>(0, 1) * cy + back.at<double>(0, 2);
                const double y = back.at<double>(1, 0) * cx + back.at<double>(1, 1) * cy + back.at<double>(1, 2);
                found.emplace_back(int(x - r.width / 2.0), int(y - r.height / 2.0), r.width, r.height);
            }
        }
        return found;
    };
}

// The time this thread has run: the machine may be shared, and a search that waits for the core
// has not worked any longer.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Candidate {
    const char *name;
    Detector detect;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

void table(const QString &saveTo)
{
    const QList<Sample> samples = labelledTable();
    if (!saveTo.isEmpty()) {
        QDir().mkpath(saveTo);
        for (const Sample &s : samples)
            s.frame.save(QDir(saveTo).filePath(QString(s.name).replace(QLatin1Char(' '), QLatin1Char('_'))
                                               + QStringLiteral(".png")));
    }
    std::vector<cv::Mat> copies;
    for (const Sample &s : samples)
        copies.push_back(workingCopy(s.frame));

    const char *haar = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
    const char *lbp = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml";
    std::vector<Candidate> candidates{
        {"Haar default 1.3/3 (today)", cascade(haar, 1.3, 3)},
        {"Haar default 1.3/3 +-12", withTurnedRetries(cascade(haar, 1.3, 3))},
        {"LBP improved 1.3/3", cascade(lbp, 1.3, 3)},
        {"LBP improved 1.1/3", cascade(lbp, 1.1, 3)},
        {"LBP improved 1.1/3 +-12", withTurnedRetries(cascade(lbp, 1.1, 3))},
        {"shared search", shared(false)},
        {"shared search +-12", shared(true)},
    };
#if KELVO_BENCH_DLIB
    candidates.push_back({"dlib HOG x1", hog(1.0)});
    candidates.push_back({"dlib HOG x2", hog(2.0)});
    candidates.push_back({"dlib HOG x2 +-12", withTurnedRetries(hog(2.0))});
#endif

    QStringList groups;
    for (const Sample &s : samples)
        if (!groups.contains(s.group))
            groups.append(s.group);
    std::printf("%zu frames:", size_t(samples.size()));
    for (const QString &g : groups)
        std::printf(" %s %lld", qPrintable(g),
                    static_cast<long long>(
                        std::count_if(samples.begin(), samples.end(), [&](const Sample &s) { return s.group == g; })));
    std::printf("\n%-28s %7s", "detector", "recall");
    for (const QString &g : groups)
        if (g != QLatin1String("empty") && g != QLatin1String("crowd"))
            std::printf(" %10s", qPrintable(g.left(10)));
    std::printf(" %12s %12s %8s %8s\n", "false/empty", "crowd right", "median", "worst");
    for (const Candidate &c : candidates) {
        c.detect(copies.front()); // loads what it needs
        QMap<QString, int> right, total;
        int found = 0, faceFrames = 0, falseOnEmpty = 0, crowdRight = 0, crowdFalse = 0;
        std::vector<double> ms;
        QStringList missed;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const double start = threadMs();
            const std::vector<cv::Rect> faces = c.detect(copies[size_t(i)]);
            ms.push_back(threadMs() - start);
            const Sample &s = samples[i];
            const int n = int(faces.size());
            ++total[s.group];
            if (n == s.faces)
                ++right[s.group];
            if (s.faces == 0) {
                falseOnEmpty += n;
            } else if (s.faces == 2) {
                crowdRight += n == 2 ? 1 : 0;
                crowdFalse += std::max(0, n - 2);
            } else {
                ++faceFrames;
                found += n == 1 ? 1 : 0;
                if (n != 1)
                    missed << QStringLiteral("%1 (%2)").arg(s.name).arg(n);
            }
        }
        std::printf("%-28s %6.0f%%", c.name, 100.0 * found / std::max(1, faceFrames));
        for (const QString &g : groups)
            if (g != QLatin1String("empty") && g != QLatin1String("crowd"))
                std::printf(" %5d/%-4d", right.value(g), total.value(g));
        std::printf(" %12d %6d/%-2d+%-2d %6.2fms %6.2fms\n", falseOnEmpty, crowdRight,
                    total.value(QStringLiteral("crowd")), crowdFalse, percentile(ms, 0.5), percentile(ms, 1.0));
        if (qEnvironmentVariableIsSet("KELVO_BENCH_MISSED"))
            std::printf("    missed: %s\n", qPrintable(missed.join(QLatin1String(", "))));
    }

    // The judge of today, on the whole frames (it works at 480 pixels on the long side).
    devserver::FaceTally tally;
    int found = 0, faceFrames = 0, falseOnEmpty = 0, crowdRight = 0;
    std::vector<double> ms;
    for (const Sample &s : samples) {
        const double start = threadMs();
        const int n = tally.count(s.frame, nullptr).value_or(-1);
        ms.push_back(threadMs() - start);
        if (s.faces == 0)
            falseOnEmpty += std::max(0, n);
        else if (s.faces == 2)
            crowdRight += n == 2 ? 1 : 0;
        else
            ++faceFrames, found += n == 1 ? 1 : 0;
    }
    std::printf("%-28s %6.0f%% (whole frame) %d false on empty, %d crowd right, median %.2f ms, worst %.2f ms\n",
                "server's face tally", 100.0 * found / std::max(1, faceFrames), falseOnEmpty, crowdRight,
                percentile(ms, 0.5), percentile(ms, 1.0));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString saveTo;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--save")); at >= 0 && at + 1 < args.size())
        saveTo = args[at + 1];
    table(saveTo);
    return 0;
}
