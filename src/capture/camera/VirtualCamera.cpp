// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/VirtualCamera.h"

// Only builds made for development, tests and the demo have the virtual camera.
#if KELVO_VIRTUAL_CAMERA

#include "core/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <chrono>
#include <cmath>
#include <numbers>

namespace kelvo {

namespace {

bool isPicture(const QString &path)
{
    QImageReader reader(path);
    return reader.canRead();
}

// Plays a movie file's first video track in a loop, one decoded picture per call.
class ClipPlayer {
public:
    explicit ClipPlayer(const QString &path)
    {
        QString local = path;
        if (path.startsWith(QLatin1Char(':'))) {
            // FFmpeg reads files, not Qt resources: copy the clip out first.
            m_copy = std::make_unique<QTemporaryFile>();
            QFile source(path);
            if (!m_copy->open() || !source.open(QIODevice::ReadOnly)) {
                m_error = QStringLiteral("The clip %1 cannot be read.").arg(path);
                return;
            }
            m_copy->write(source.readAll());
            m_copy->flush();
            local = m_copy->fileName();
        }
        // Local files only: no URL, and no playlist that names one, reaches FFmpeg's network code.
        AVDictionary *options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const QByteArray url = "file:" + QFile::encodeName(QFileInfo(local).absoluteFilePath());
        const int opened = avformat_open_input(&m_format, url.constData(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0 || avformat_find_stream_info(m_format, nullptr) < 0) {
            m_error = QStringLiteral("The clip %1 cannot be opened.").arg(path);
            return;
        }
        const AVCodec *codec = nullptr;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (m_stream < 0 || !codec) {
            m_error = QStringLiteral("The clip %1 has no video track.").arg(path);
            return;
        }
        m_codec = avcodec_alloc_context3(codec);
        if (!m_codec || avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0
            || avcodec_open2(m_codec, codec, nullptr) < 0) {
            m_error = QStringLiteral("The clip %1 cannot be decoded.").arg(path);
            return;
        }
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        // A clip that gives no picture at all cannot be filmed.
        if (next().isNull())
            m_error = QStringLiteral("The clip %1 holds no picture.").arg(path);
        else
            rewind();
    }
    ~ClipPlayer()
    {
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }

    QString error() const { return m_error; }

    // The next picture, from the start again after the last one; null when none can be decoded.
    QImage next()
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (QImage image = decode(); !image.isNull())
                return image;
            rewind();
        }
        return {};
    }

private:
    void rewind()
    {
        av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_codec);
        m_draining = false;
    }

    QImage decode()
    {
        if (!m_codec)
            return {};
        while (true) {
            const int received = avcodec_receive_frame(m_codec, m_frame);
            if (received == 0)
                return convert();
            if (received == AVERROR_EOF || (received != AVERROR(EAGAIN)))
                return {};
            if (m_draining)
                return {};
            if (av_read_frame(m_format, m_packet) < 0) {
                m_draining = true;
                avcodec_send_packet(m_codec, nullptr);
                continue;
            }
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
        }
    }

    QImage convert()
    {
        QImage image(m_frame->width, m_frame->height, QImage::Format_RGB32);
        m_scaler = sws_getCachedContext(m_scaler, m_frame->width, m_frame->height, AVPixelFormat(m_frame->format),
                                        image.width(), image.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr);
        if (!m_scaler)
            return {};
        uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
        av_frame_unref(m_frame);
        return image;
    }

    std::unique_ptr<QTemporaryFile> m_copy;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    SwsContext *m_scaler = nullptr;
    int m_stream = -1;
    bool m_draining = false;
    QString m_error;
};

// Sensor noise: every pixel's brightness moves by a few steps, differently in every frame.
void addNoise(QImage &image, quint32 seed)
{
    // Arithmetic, not a table: each pixel is then one read and one write, which keeps the loop
    // cheap under the address sanitizer too.
    const auto channel = [](quint32 pixel, int shift, int delta) {
        return quint32(std::clamp(int((pixel >> shift) & 0xff) + delta, 0, 255)) << shift;
    };
    quint32 state = seed | 1u;
    for (int y = 0; y < image.height(); ++y) {
        auto *pixel = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // xorshift: cheap and plenty random for noise.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int delta = int(state % 7) - 3;
            const quint32 p = pixel[x];
            pixel[x] = 0xff000000u | channel(p, 16, delta) | channel(p, 8, delta) | channel(p, 0, delta);
        }
    }
}

// The composed scenes ("scene:<name>"): the face portrait placed where each scene needs it. Places
// and sizes are fractions of the upright middle of the frame, the part a portrait preview shows.
// The portrait's face is centred at (0.44, 0.245) of the picture and about 0.215 of its width wide.
constexpr QPointF portraitFaceCentre(0.44, 0.245);
constexpr double portraitFaceWidth = 0.215;

const QStringList &composedSceneNames()
{
    static const QStringList names{QStringLiteral("centred"),    QStringLiteral("far"),       QStringLiteral("close"),
                                   QStringLiteral("off-centre"), QStringLiteral("two-faces"), QStringLiteral("dark"),
                                   QStringLiteral("backlit"),    QStringLiteral("arrives"),   QStringLiteral("leaves"),
                                   QStringLiteral("drifting"),   QStringLiteral("empty")};
    return names;
}

void paintWall(QPainter &painter, QSize frameSize, double t)
{
    // A plain wall with soft light that shifts a little.
    QLinearGradient wall(0, 0, frameSize.width(), frameSize.height());
    const int shift = int(6 * std::sin(2 * std::numbers::pi * t / 4.3));
    wall.setColorAt(0, QColor(205 + shift, 200 + shift, 188));
    wall.setColorAt(1, QColor(150, 146 + shift, 140 - shift));
    painter.fillRect(QRect(QPoint(0, 0), frameSize), wall);
}

// Draws the portrait so that its face is `faceWidth` of the upright middle's width wide, centred at
// `centre` (fractions of the upright middle).
void paintFace(QPainter &painter, QSize frameSize, const QImage &portrait, QPointF centre, double faceWidth)
{
    const double middleWidth = double(frameSize.height()) * frameSize.height() / frameSize.width();
    const double left = (frameSize.width() - middleWidth) / 2;
    const double scale = faceWidth * middleWidth / (portraitFaceWidth * portrait.width());
    const QSizeF drawn = QSizeF(portrait.size()) * scale;
    const QPointF at(left + centre.x() * middleWidth - portraitFaceCentre.x() * drawn.width(),
                     centre.y() * frameSize.height() - portraitFaceCentre.y() * drawn.height());
    painter.drawImage(QRectF(at, drawn), portrait);
}

void paintComposed(QPainter &painter, QSize frameSize, const QString &name, const QImage &portrait, double t)
{
    const double pi2 = 2 * std::numbers::pi;
    // A hand that holds the camera is never quite still.
    const QPointF sway(0.004 * std::sin(pi2 * t / 3.7), 0.003 * std::sin(pi2 * t / 5.3 + 1.0));
    // Where the recorder's oval is on a phone-sized screen: the preview there shows the middle of
    // the frame's width (and its upper part, or all of its height), and the oval hangs from the top.
    constexpr QPointF ovalMiddle(0.5, 0.335);
    const QPointF middle = ovalMiddle + sway;
    constexpr double rightWidth = 0.32;
    paintWall(painter, frameSize, t);
    if (name == QLatin1String("centred")) {
        paintFace(painter, frameSize, portrait, middle, rightWidth);
    } else if (name == QLatin1String("far")) {
        // Only the head and shoulders: the badges and the helmet of the picture are face-like
        // enough, at this size, for the cascade to take them for a second face.
        constexpr double farWidth = 0.16;
        const double middleWidth = double(frameSize.height()) * frameSize.height() / frameSize.width();
        const QPointF centre((frameSize.width() - middleWidth) / 2 + ovalMiddle.x() * middleWidth,
                             ovalMiddle.y() * frameSize.height());
        const double side = farWidth * middleWidth;
        painter.save();
        painter.setClipRect(QRectF(centre - QPointF(1.3 * side, 1.3 * side), QSizeF(2.6 * side, 3.0 * side)));
        paintFace(painter, frameSize, portrait, middle, farWidth);
        painter.restore();
    } else if (name == QLatin1String("close")) {
        paintFace(painter, frameSize, portrait, middle, 0.6);
    } else if (name == QLatin1String("off-centre")) {
        paintFace(painter, frameSize, portrait, QPointF(0.34, 0.2) + sway, rightWidth * 0.85);
    } else if (name == QLatin1String("two-faces")) {
        painter.save();
        painter.setClipRect(QRect(0, 0, frameSize.width() / 2, frameSize.height()));
        paintFace(painter, frameSize, portrait, QPointF(0.33, 0.27) + sway, 0.24);
        painter.setClipRect(
            QRect(frameSize.width() / 2, 0, frameSize.width() - frameSize.width() / 2, frameSize.height()));
        paintFace(painter, frameSize, portrait, QPointF(0.67, 0.29) + sway, 0.24);
        painter.restore();
    } else if (name == QLatin1String("dark")) {
        paintFace(painter, frameSize, portrait, middle, rightWidth);
        painter.fillRect(QRect(QPoint(0, 0), frameSize), QColor(0, 0, 0, 215));
    } else if (name == QLatin1String("backlit")) {
        // A bright window behind a face in its own shadow.
        paintFace(painter, frameSize, portrait, middle, rightWidth);
        painter.fillRect(QRect(QPoint(0, 0), frameSize), QColor(0, 0, 0, 170));
        const double middleWidth = double(frameSize.height()) * frameSize.height() / frameSize.width();
        const QPointF centre((frameSize.width() - middleWidth) / 2 + middle.x() * middleWidth,
                             middle.y() * frameSize.height());
        QPainterPath window;
        window.addRect(QRectF(QPointF(0, 0), QSizeF(frameSize)));
        QPainterPath head;
        head.addEllipse(centre, rightWidth * middleWidth * 0.8, rightWidth * middleWidth * 1.05);
        painter.fillPath(window.subtracted(head), QColor(250, 250, 245));
    } else if (name == QLatin1String("arrives")) {
        if (t >= 2.0)
            paintFace(painter, frameSize, portrait, middle, rightWidth);
    } else if (name == QLatin1String("leaves")) {
        if (t < 2.0)
            paintFace(painter, frameSize, portrait, middle, rightWidth);
    } else if (name == QLatin1String("drifting")) {
        // Side to side, in and out of the oval, once every three seconds.
        paintFace(painter, frameSize, portrait, QPointF(0.5 + 0.25 * std::sin(pi2 * t / 3.0), ovalMiddle.y()),
                  rightWidth);
    }
}

} // namespace

struct VirtualCamera::Scene {
    QString name;
    QString composed;                 // a composed scene's name
    QImage picture;                   // a still scene
    std::unique_ptr<ClipPlayer> clip; // a clip scene
    bool empty = false;
    quint32 seed = QRandomGenerator::global()->generate();
    QImage scaled; // the picture prepared for the last frame size
    QSize scaledFor;
};

VirtualCamera::VirtualCamera(QString scene) : m_scene(std::make_unique<Scene>())
{
    m_scene->name = scene;
    if (scene.startsWith(QLatin1String("scene:"))) {
        m_scene->composed = scene.mid(6);
        m_scene->picture =
            QImage(QString::fromLatin1(":/kelvo/camera/face-portrait.png")).convertToFormat(QImage::Format_RGB32);
        // The same frames at every run: tests judge them.
        m_scene->seed = 0x5eed0000u + quint32(qHash(m_scene->composed));
        if (!composedSceneNames().contains(m_scene->composed))
            m_error = QStringLiteral("The virtual camera has no scene %1 (it has %2).")
                          .arg(m_scene->composed, composedSceneNames().join(QLatin1String(", ")));
        else if (m_scene->picture.isNull())
            m_error = QStringLiteral("The virtual camera's portrait cannot be read.");
    } else if (scene == QLatin1String("empty")) {
        m_scene->empty = true;
    } else if (isPicture(scene)) {
        m_scene->picture = QImage(scene).convertToFormat(QImage::Format_RGB32);
        if (m_scene->picture.isNull())
            m_error = QStringLiteral("The picture %1 cannot be read.").arg(scene);
    } else if (QFile::exists(scene)) {
        m_scene->clip = std::make_unique<ClipPlayer>(scene);
        m_error = m_scene->clip->error();
    } else {
        m_error = QStringLiteral("The virtual camera's scene %1 does not exist.").arg(scene);
    }
}

VirtualCamera::~VirtualCamera()
{
    stop();
}

bool VirtualCamera::isValid(QString *error) const
{
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

QImage VirtualCamera::frame(QSize frameSize, qint64 index)
{
    QImage image(frameSize, QImage::Format_RGB32);
    const double t = double(index) / framesPerSecond;
    const double pi2 = 2 * std::numbers::pi;
    Scene &scene = *m_scene;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!scene.composed.isEmpty()) {
            paintComposed(painter, frameSize, scene.composed, scene.picture, t);
        } else if (scene.empty) {
            // A plain wall with soft light that shifts a little.
            QLinearGradient wall(0, 0, frameSize.width(), frameSize.height());
            const int shift = int(6 * std::sin(pi2 * t / 4.3));
            wall.setColorAt(0, QColor(205 + shift, 200 + shift, 188));
            wall.setColorAt(1, QColor(150, 146 + shift, 140 - shift));
            painter.fillRect(image.rect(), wall);
        } else {
            QImage source;
            if (scene.clip) {
                source = scene.clip->next();
            } else {
                if (scene.scaledFor != frameSize) {
                    // Scaled once per size: the picture fits the frame with a margin for the motion.
                    const QSize fit = scene.picture.size().scaled(frameSize * 1.08, Qt::KeepAspectRatio);
                    scene.scaled = scene.picture.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    scene.scaledFor = frameSize;
                }
                source = scene.scaled;
            }
            if (source.isNull()) {
                painter.fillRect(image.rect(), Qt::black);
            } else {
                // The edge colour fills what the picture leaves free.
                painter.fillRect(image.rect(), source.pixelColor(0, 0));
                const double zoom = 1.0 + 0.02 * std::sin(pi2 * t / 4.1);
                const double dx = frameSize.width() * 0.012 * std::sin(pi2 * t / 3.7);
                const double dy = frameSize.height() * 0.010 * std::sin(pi2 * t / 5.3 + 1.0);
                QSizeF drawn = QSizeF(source.size())
                                   .scaled(QSizeF(frameSize) * (scene.clip ? 1.0 : 1.08),
                                           scene.clip ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
                drawn *= zoom;
                const QRectF target(QPointF((frameSize.width() - drawn.width()) / 2 + dx,
                                            (frameSize.height() - drawn.height()) / 2 + dy),
                                    drawn);
                painter.drawImage(target, source);
            }
        }
    }
    addNoise(image, scene.seed ^ quint32(index * 2654435761u));
    return image;
}

bool VirtualCamera::start(QSize frameSize, FrameHandler handler)
{
    stop();
    if (!m_error.isEmpty())
        return false;
    if (frameSize.isEmpty()) {
        m_error =
            QStringLiteral("The frame size %1×%2 cannot be filmed.").arg(frameSize.width()).arg(frameSize.height());
        return false;
    }
    m_running = true;
    m_thread = std::thread([this, frameSize, handler = std::move(handler)] {
        using namespace std::chrono;
        const auto period = microseconds(1000000 / framesPerSecond);
        auto due = steady_clock::now();
        qint64 index = 0;
        while (m_running) {
            const qint64 taken = captureClock();
            const QImage image = frame(frameSize, index++);
            if (handler && m_running)
                handler(image, taken);
            due += period;
            const auto now = steady_clock::now();
            if (due < now)
                due = now; // behind: carry on from now instead of rushing to catch up
            std::this_thread::sleep_until(due);
        }
    });
    return true;
}

void VirtualCamera::stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace kelvo

#endif // KELVO_VIRTUAL_CAMERA
