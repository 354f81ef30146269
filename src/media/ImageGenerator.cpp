// SPDX-License-Identifier: Apache-2.0
#include "media/ImageGenerator.h"

#include <QFile>
#include <QTransform>

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kelvo {

namespace {

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct FrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// The pixel buffers of the pictures handed out, taken back when a picture is gone and given to
// the next one of the same size. A frame of 1280×720 is 3.6 MB: the allocator hands buffers that
// large back to the system when they are freed, and each new one costs a page fault for every 4 KB
// of it, as much work again as the conversion itself. Only buffers that were in use at once are
// kept, and at most `keep` of them.
class PixelBufferPool : public std::enable_shared_from_this<PixelBufferPool> {
public:
    static constexpr size_t keep = 6;
    // Bytes the converter may write past the last row: 64 pixels, well over its widest store.
    static constexpr size_t converterOverrun = 64 * 4;

    QImage image(int width, int height)
    {
        const qsizetype stride = qsizetype(width) * 4;
        // The converter stores several pixels at a time and runs past the end of a row whose width
        // is no multiple of its step (a 270-pixel row of a 480×360 camera's upright frame): within
        // the picture that lands on the next row, which it writes afterwards; past the last row it
        // needs room of its own.
        const size_t bytes = size_t(stride) * size_t(height) + converterOverrun;
        std::unique_ptr<uchar[]> buffer;
        {
            std::lock_guard lock(m_mutex);
            if (bytes != m_bytes) {
                m_free.clear();
                m_bytes = bytes;
            }
            if (!m_free.empty()) {
                buffer = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!buffer)
            buffer.reset(new (std::nothrow) uchar[bytes]);
        if (!buffer)
            return {};
        auto *handle = new Handle{shared_from_this(), buffer.get(), bytes};
        QImage image(buffer.release(), width, height, stride, QImage::Format_RGB32, &PixelBufferPool::giveBack, handle);
        if (image.isNull())
            giveBack(handle);
        return image;
    }

private:
    struct Handle {
        std::shared_ptr<PixelBufferPool> pool;
        uchar *buffer;
        size_t bytes;
    };

    static void giveBack(void *info)
    {
        std::unique_ptr<Handle> handle(static_cast<Handle *>(info));
        std::unique_ptr<uchar[]> buffer(handle->buffer);
        PixelBufferPool &pool = *handle->pool;
        std::lock_guard lock(pool.m_mutex);
        if (handle->bytes == pool.m_bytes && pool.m_free.size() < keep)
            pool.m_free.push_back(std::move(buffer));
    }

    std::mutex m_mutex;
    size_t m_bytes = 0;
    std::vector<std::unique_ptr<uchar[]>> m_free;
};

} // namespace

struct ImageGenerator::Private {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *scaler = nullptr;
    // Shared with the pictures handed out, which may outlive the generator.
    std::shared_ptr<PixelBufferPool> pixels = std::make_shared<PixelBufferPool>();
    AVPacket *packet = av_packet_alloc();
    int stream = -1;
    QString error; // why the file could not be opened; written only by the constructor
    MediaTime duration;
    double frameRate = 0;
    int rotation = 0;

    // Decoding state, kept between calls so that later times decode forward.
    FramePtr current; // the last frame decoded that starts at or before the last asked time
    FramePtr ahead;   // a frame decoded past the last asked time, not yet shown
    bool drained = false;

    ~Private()
    {
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        av_packet_free(&packet);
    }

    bool open(const QString &path);
    // How long a frame stays on screen, in the track's time base.
    int64_t frameSpan(const AVFrame *frame) const
    {
        if (frame->pkt_duration > 0)
            return frame->pkt_duration;
        const AVStream *video = format->streams[stream];
        return frameRate > 0
                   ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(av_d2q(frameRate, 1 << 30)), video->time_base))
                   : 1;
    }
    // The asset's duration in a time base.
    int64_t durationIn(AVRational timeBase) const
    {
        return duration.isValid() ? av_rescale_q(duration.value, AVRational{1, duration.timescale}, timeBase)
                                  : std::numeric_limits<int64_t>::max();
    }
    int decodeNext(FramePtr &frame);
    // 0, or the FFmpeg error code.
    int seek(int64_t target);
    std::optional<QImage> toImage(const AVFrame *frame);
};

bool ImageGenerator::Private::open(const QString &path)
{
    // Only ever a local file: the path is never read as another protocol's address.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result = avformat_open_input(&format, ("file:" + QFile::encodeName(path)).constData(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = ffmpegError(result);
        format = nullptr;
        return false;
    }
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0) {
        error = ffmpegError(result);
        return false;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            stream = int(i);
            break;
        }
    }

    AVRational timeBase = AV_TIME_BASE_Q;
    if (stream >= 0 && format->streams[stream]->time_base.num == 1 && format->streams[stream]->time_base.den > 0)
        timeBase = format->streams[stream]->time_base;
    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0) {
        duration = {av_rescale_q(format->duration, AV_TIME_BASE_Q, timeBase), timeBase.den};
    } else if (stream >= 0 && format->streams[stream]->duration != AV_NOPTS_VALUE) {
        duration = {av_rescale_q(format->streams[stream]->duration, format->streams[stream]->time_base, timeBase),
                    timeBase.den};
    }
    if (stream < 0)
        return true;

    AVStream *video = format->streams[stream];
    const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    if (const uint8_t *matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        // The matrix turns the picture counter-clockwise; undo it by turning clockwise.
        const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
        if (std::isfinite(angle))
            rotation = (int(std::lround(angle)) % 360 + 360) % 360;
    }

    const AVCodec *decoder = avcodec_find_decoder(video->codecpar->codec_id);
    if (!decoder) {
        error = QStringLiteral("No decoder for the video track");
        return false;
    }
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, video->codecpar) < 0) {
        error = QStringLiteral("Cannot set up the video decoder");
        return false;
    }
    codec->thread_count = 1;
    result = avcodec_open2(codec, decoder, nullptr);
    if (result < 0) {
        error = ffmpegError(result);
        return false;
    }
    return true;
}

// The next decoded frame in presentation order; 0 on success, AVERROR_EOF at the end.
int ImageGenerator::Private::decodeNext(FramePtr &frame)
{
    frame.reset(av_frame_alloc());
    while (true) {
        int result = avcodec_receive_frame(codec, frame.get());
        if (result == 0)
            return 0;
        if (result != AVERROR(EAGAIN))
            return result;
        if (drained)
            return AVERROR_EOF;
        result = av_read_frame(format, packet);
        if (result == AVERROR_EOF) {
            drained = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (result < 0)
            return result;
        if (packet->stream_index == stream)
            result = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA)
            return result;
    }
}

int ImageGenerator::Private::seek(int64_t target)
{
    current.reset();
    ahead.reset();
    drained = false;
    const int result = av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);
    return std::min(result, 0);
}

std::optional<QImage> ImageGenerator::Private::toImage(const AVFrame *frame)
{
    if (frame->width <= 0 || frame->height <= 0)
        return std::nullopt;
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                  frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return std::nullopt;
    QImage image = pixels->image(frame->width, frame->height);
    if (image.isNull())
        return std::nullopt;
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height)
        return std::nullopt;
    if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation));
    return image;
}

ImageGenerator::ImageGenerator(const QString &filePath) : d(std::make_unique<Private>())
{
    if (!d->open(filePath) && d->error.isEmpty())
        d->error = QStringLiteral("Cannot open the media file");
}

ImageGenerator::~ImageGenerator() = default;

bool ImageGenerator::isValid() const
{
    return d->error.isEmpty();
}

QString ImageGenerator::errorString() const
{
    return d->error;
}

MediaTime ImageGenerator::duration() const
{
    return d->duration;
}

bool ImageGenerator::hasVideoTrack() const
{
    return d->stream >= 0;
}

double ImageGenerator::nominalFrameRate() const
{
    return d->frameRate;
}

int ImageGenerator::rotation() const
{
    return d->rotation;
}

void ImageGenerator::rewind()
{
    d->current.reset();
    d->ahead.reset();
}

std::optional<QImage> ImageGenerator::image(MediaTime time, QString *error)
{
    auto fail = [error](const QString &reason) -> std::optional<QImage> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (!d->codec || !time.isValid() || time.value < 0)
        return fail(d->error.isEmpty() ? QStringLiteral("No frame at that time") : d->error);

    AVStream *video = d->format->streams[d->stream];
    const int64_t start = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    const int64_t target = start
                           + av_rescale_q_rnd(time.value, AVRational{1, time.timescale}, video->time_base,
                                              AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    auto pts = [](const AVFrame *frame) {
        return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    };

    // Going back in time, or never started: start again from the key frame before the target.
    if (!d->current || pts(d->current.get()) > target) {
        if (const int result = d->seek(target); result < 0)
            return fail(ffmpegError(result));
    }
    while (true) {
        FramePtr next;
        if (d->ahead) {
            next = std::move(d->ahead);
        } else {
            const int result = d->decodeNext(next);
            if (result == AVERROR_EOF) {
                // The last frame stays on screen to the end of the asset; a time inside the asset
                // that no frame reaches (a cut-off file) has no frame.
                if (d->current && target >= pts(d->current.get()) + d->frameSpan(d->current.get())
                    && target < start + d->durationIn(video->time_base))
                    return fail(QStringLiteral("No frame could be read at that time"));
                break;
            }
            if (result < 0)
                return fail(ffmpegError(result));
        }
        if (pts(next.get()) > target) {
            if (!d->current)
                d->current = std::move(next); // before the first frame: the first frame shows
            else
                d->ahead = std::move(next);
            break;
        }
        d->current = std::move(next);
    }
    if (!d->current)
        return fail(QStringLiteral("The video track has no frame"));
    std::optional<QImage> image = d->toImage(d->current.get());
    if (!image)
        return fail(QStringLiteral("Cannot convert the frame"));
    return image;
}

} // namespace kelvo
