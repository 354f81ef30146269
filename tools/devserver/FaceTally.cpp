// SPDX-License-Identifier: Apache-2.0
#include "FaceTally.h"

#include <QFileInfo>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>

namespace kelvo::devserver {

namespace {

// Every frame is searched at this long side, whatever its size, so the result does not depend
// on the camera's resolution; a selfie face is still some 50 pixels wide there.
constexpr int workingSide = 480;
// Each proposal is looked at again scaled to this face width: the LBP cascade's window is 45
// pixels, and a fixed size makes the confirmation the same for near and far faces.
constexpr int confirmFaceSide = 96;

std::optional<cv::CascadeClassifier> load(const QString &path, QString *error)
{
    cv::CascadeClassifier cascade;
    bool loaded = false;
    // CascadeClassifier::load prints to stderr and may throw on a malformed file.
    try {
        loaded = QFileInfo(path).isFile() && cascade.load(path.toStdString());
    } catch (const cv::Exception &) {
        loaded = false;
    }
    if (loaded)
        return cascade;
    *error = QStringLiteral("the face cascade %1 could not be loaded").arg(path);
    return std::nullopt;
}

cv::Point centre(const cv::Rect &rect)
{
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

} // namespace

struct FaceTally::Cascades {
    cv::CascadeClassifier search;
    cv::CascadeClassifier confirm;
};

FaceTally::FaceTally() = default;
FaceTally::~FaceTally() = default;

void FaceTally::setCascades(const QString &searchCascade, const QString &confirmCascade)
{
    if (searchCascade == m_searchPath && confirmCascade == m_confirmPath)
        return;
    m_searchPath = searchCascade;
    m_confirmPath = confirmCascade;
    m_cascades.reset();
}

FaceCounter FaceTally::counter()
{
    return [this](const QImage &image, QString *error) { return count(image, error); };
}

std::optional<int> FaceTally::count(const QImage &image, QString *error)
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    if (!m_cascades) {
        std::optional<cv::CascadeClassifier> search =
            load(m_searchPath.isEmpty() ? QString::fromLatin1(defaultSearchCascade) : m_searchPath, &reason);
        std::optional<cv::CascadeClassifier> confirm =
            load(m_confirmPath.isEmpty() ? QString::fromLatin1(defaultConfirmCascade) : m_confirmPath, &reason);
        if (!search || !confirm)
            return std::nullopt;
        m_cascades.reset(new Cascades{std::move(*search), std::move(*confirm)});
    }
    if (image.isNull()) {
        reason = QStringLiteral("the frame is empty");
        return std::nullopt;
    }

    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    gray = gray.width() >= gray.height() ? gray.scaledToWidth(workingSide, Qt::SmoothTransformation)
                                         : gray.scaledToHeight(workingSide, Qt::SmoothTransformation);
    const cv::Mat view(gray.height(), gray.width(), CV_8UC1, gray.bits(), size_t(gray.bytesPerLine()));
    cv::Mat frame;
    cv::equalizeHist(view, frame);
    const int smallest = std::max(24, std::min(frame.cols, frame.rows) / 15);

    try {
        std::vector<cv::Rect> proposals;
        m_cascades->search.detectMultiScale(frame, proposals, 1.1, 3, 0, cv::Size(smallest, smallest));
        // One face often comes back twice, at neighbouring scales: a proposal centred inside a
        // larger one is the same face.
        std::sort(proposals.begin(), proposals.end(),
                  [](const cv::Rect &a, const cv::Rect &b) { return a.area() > b.area(); });
        std::vector<cv::Rect> faces;
        for (const cv::Rect &proposal : proposals) {
            const auto holds = [&](const cv::Rect &face) { return face.contains(centre(proposal)); };
            if (std::none_of(faces.begin(), faces.end(), holds))
                faces.push_back(proposal);
        }

        int confirmed = 0;
        const cv::Rect whole(0, 0, frame.cols, frame.rows);
        for (const cv::Rect &face : faces) {
            const int margin = face.width * 2 / 5;
            const cv::Rect around =
                cv::Rect(face.x - margin, face.y - margin, face.width + 2 * margin, face.height + 2 * margin) & whole;
            const double scale = double(confirmFaceSide) / face.width;
            cv::Mat patch;
            cv::resize(frame(around), patch, cv::Size(), scale, scale, cv::INTER_LINEAR);
            std::vector<cv::Rect> found;
            // Four neighbours: with two, the badge on the portrait's suit was now and then taken for
            // a second face in a mirrored, noisy camera frame (about one frame in 500).
            m_cascades->confirm.detectMultiScale(patch, found, 1.05, 4, 0,
                                                 cv::Size(confirmFaceSide * 2 / 3, confirmFaceSide * 2 / 3),
                                                 cv::Size(confirmFaceSide * 3 / 2, confirmFaceSide * 3 / 2));
            const bool again = std::any_of(found.begin(), found.end(), [&](const cv::Rect &rect) {
                const cv::Point inFrame(around.x + int(centre(rect).x / scale), around.y + int(centre(rect).y / scale));
                return face.contains(inFrame);
            });
            confirmed += again ? 1 : 0;
        }
        return confirmed;
    } catch (const cv::Exception &exception) {
        reason = QString::fromStdString(exception.what());
        return std::nullopt;
    }
}

} // namespace kelvo::devserver
