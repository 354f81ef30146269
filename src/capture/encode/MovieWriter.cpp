// SPDX-License-Identifier: Apache-2.0
#include "capture/encode/MovieWriter.h"

#include "capture/encode/H264Encoder.h"
#include "core/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <chrono>
#include <cmath>
#include <limits>

namespace kelvo {

namespace {

// Frames waiting beyond this (three seconds) are dropped; the timeline repeats the previous
// picture in their place, so a slow machine gives a jerkier clip, never an unbounded queue.
constexpr size_t maximumQueue = 90;

// av_strerror fills the zeroed buffer with FFmpeg's text for the code; the buffer size is FFmpeg's
// own maximum.
QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

// Owns every FFmpeg object of one file and is used only on the writer's thread; run creates it and
// destroys it before the completion runs.
struct MovieWriter::Encoder {
    AVFormatContext *format = nullptr;
    std::unique_ptr<H264Encoder> codec = H264Encoder::make();
    AVRational timeBase{1, 30}; // the encoder's: one tick a frame
    AVStream *stream = nullptr;
    AVFrame *picture = nullptr;
    SwsContext *scaler = nullptr;
    bool headerWritten = false;
    QString error;

    // Each release tolerates a member that was never made, so a partly opened encoder is torn down
    // correctly: the scaler, the picture and the codec go first, then the file is closed and the
    // muxer freed.
    ~Encoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        codec.reset();
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Returns false so that a failing step can end with a single return fail(...).
    bool fail(const QString &what, int code)
    {
        error = what + QStringLiteral(": ") + avError(code);
        return false;
    }

    bool open(const Settings &settings)
    {
        const QByteArray path = settings.path.toLocal8Bit();
        // The muxer is named outright, so the file is MP4 whatever its extension.
        int result = avformat_alloc_output_context2(&format, nullptr, "mp4", path.constData());
        if (result < 0 || !format)
            return fail(QStringLiteral("No MP4 muxer"), result);
        stream = avformat_new_stream(format, nullptr);
        if (!stream) {
            error = QStringLiteral("The movie's video track cannot be made");
            return false;
        }
        H264Encoder::Settings wanted;
        // Clearing the lowest bit rounds each side down to even, because 4:2:0 halves both chroma
        // dimensions; 641×481 becomes 640×480.
        wanted.frameSize = QSize(settings.frameSize.width() & ~1, settings.frameSize.height() & ~1); // 4:2:0
        wanted.framesPerSecond = settings.framesPerSecond;
        wanted.averageBitRate = settings.averageBitRate;
        wanted.profile = settings.profile;
        wanted.preset = settings.preset;
        wanted.threads = settings.threads;
        wanted.globalHeader = format->oformat->flags & AVFMT_GLOBALHEADER;
        if (!codec->open(wanted, stream->codecpar, &error))
            return false;
        // The encoder time base is 1/fps, so a picture's pts is its frame index;
        // avformat_write_header may change the stream's time base, which is why encode rescales
        // each packet.
        timeBase = AVRational{1, settings.framesPerSecond};
        stream->time_base = timeBase;
        stream->avg_frame_rate = AVRational{settings.framesPerSecond, 1};
        if ((result = avio_open(&format->pb, path.constData(), AVIO_FLAG_WRITE)) < 0)
            return fail(QStringLiteral("The file %1 cannot be written").arg(settings.path), result);
        AVDictionary *options = nullptr;
        // faststart moves the index to the front of the file when the trailer is written.
        av_dict_set(&options, "movflags", "+faststart", 0);
        result = avformat_write_header(format, &options);
        av_dict_free(&options);
        if (result < 0)
            return fail(QStringLiteral("The movie header cannot be written"), result);
        headerWritten = true;
        picture = av_frame_alloc();
        if (!picture)
            return fail(QStringLiteral("No memory for a picture"), AVERROR(ENOMEM));
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = wanted.frameSize.width();
        picture->height = wanted.frameSize.height();
        if ((result = av_frame_get_buffer(picture, 0)) < 0)
            return fail(QStringLiteral("No memory for a picture"), result);
        return true;
    }

    bool convert(const QImage &image)
    {
        // sws_scale reads these bytes as BGRA, the memory order of Qt's 32-bit formats on
        // little-endian machines; any other format is converted first.
        const QImage frame = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                                 ? image
                                 : image.convertToFormat(QImage::Format_RGB32);
        // The cached context is reused while the input size stays the same and rebuilt when it
        // changes; every frame is scaled to the picture's fixed size.
        scaler = sws_getCachedContext(scaler, frame.width(), frame.height(), AV_PIX_FMT_BGRA, picture->width,
                                      picture->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) {
            error = QStringLiteral("A %1×%2 frame cannot be converted").arg(frame.width()).arg(frame.height());
            return false;
        }
        // The encoder may still hold a reference to the picture's buffers, so they are copied if
        // shared before being overwritten.
        int result = av_frame_make_writable(picture);
        if (result < 0)
            return fail(QStringLiteral("No memory for a picture"), result);
        const uint8_t *planes[4] = {frame.constBits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(frame.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler, planes, strides, 0, frame.height(), picture->data, picture->linesize);
        return true;
    }

    // Encodes the converted picture at `index` (nothing: drains the encoder).
    bool encode(std::optional<qint64> index)
    {
        if (index)
            picture->pts = *index;
        const auto write = [this](AVPacket *packet) {
            // Packets come out in ticks of 1/fps; rescaling turns pts 3 at 1/30 into the same
            // instant in the stream's time base.
            av_packet_rescale_ts(packet, timeBase, stream->time_base);
            packet->stream_index = stream->index;
            const int result = av_interleaved_write_frame(format, packet);
            // A failed write stores the error and returns false, which makes the encoder stop and
            // report failure.
            return result >= 0 || fail(QStringLiteral("The movie cannot be written"), result);
        };
        return codec->encode(index ? picture : nullptr, write, &error);
    }

    bool close()
    {
        // The encoder is drained first, so every held-back packet reaches the file before the
        // trailer (and the faststart rewrite).
        if (!encode(std::nullopt))
            return false;
        const int result = av_write_trailer(format);
        if (result < 0)
            return fail(QStringLiteral("The movie's index cannot be written"), result);
        // Write errors on the file that no call returned are caught here from the I/O context.
        if ((format->pb && format->pb->error < 0))
            return fail(QStringLiteral("The movie cannot be written"), format->pb->error);
        return true;
    }
};

// m_thread is the last member declared, so every member is initialised before run starts on the
// new thread.
MovieWriter::MovieWriter(Settings settings, qint64 startTimeUs)
    : m_settings(std::move(settings)), m_startTime(startTimeUs), m_thread([this] { run(); })
{
}

MovieWriter::~MovieWriter()
{
    {
        std::lock_guard lock(m_mutex);
        // Without a prior finish, the clip ends at the steady clock's present moment and no
        // completion runs.
        if (!m_finishing) {
            m_finishing = true;
            m_endTime = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        }
    }
    m_wake.notify_one();
    // When the completion drops the last owner, this destructor runs on the writer's own thread,
    // where join cannot be used; the thread is detached instead.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // the last owner let go inside the completion: the thread ends on its own
    else if (m_thread.joinable())
        m_thread.join();
}

void MovieWriter::append(const QImage &frame, qint64 timestampUs)
{
    {
        std::lock_guard lock(m_mutex);
        // Null frames and frames after finish are ignored without being counted as dropped.
        if (m_finishing || frame.isNull())
            return;
        // A full queue drops the new frame and counts it; the timeline later covers its slot with
        // the previous picture.
        if (m_queue.size() >= maximumQueue) {
            ++m_dropped;
            return;
        }
        m_queue.push_back({frame, timestampUs});
    }
    m_wake.notify_one();
}

void MovieWriter::finish(qint64 endTimeUs, Completion done)
{
    {
        std::lock_guard lock(m_mutex);
        // Only the first finish counts; a later one is ignored and its completion never runs.
        if (m_finishing)
            return;
        m_finishing = true;
        m_endTime = endTimeUs;
        m_done = std::move(done);
    }
    m_wake.notify_one();
}

int MovieWriter::encodedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_encoded;
}

int MovieWriter::droppedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

double MovieWriter::encodingSeconds() const
{
    std::lock_guard lock(m_mutex);
    return m_encodingSeconds;
}

void MovieWriter::run()
{
    auto owned = std::make_unique<Encoder>();
    Encoder &encoder = *owned;
    // A failed open leaves healthy false; the loop still takes and counts frames so that finish
    // can report the error.
    bool healthy = encoder.open(m_settings);
    const double framesPerMicrosecond = m_settings.framesPerSecond / 1e6;
    qint64 next = 0; // the next slot on the timeline
    bool hasPicture = false;
    // A frame's slot is its offset from the start, rounded, in frames: at 30 fps a frame taken
    // 100000 µs after the start goes to slot 3.
    const auto slotOf = [&](qint64 time) { return qint64(std::llround((time - m_startTime) * framesPerMicrosecond)); };
    // A 15-second limit at 30 fps gives slot 450, so only slots 0 to 449 are ever encoded.
    const qint64 slotLimit = m_settings.maxDurationUs > 0 ? slotOf(m_startTime + m_settings.maxDurationUs)
                                                          : std::numeric_limits<qint64>::max();
    // Encodes the current picture into every slot up to `slot` (exclusive).
    const auto fillTo = [&](qint64 slot) {
        // Padding pictures are counted as encoded; filling stops at the first encoder failure.
        while (healthy && next < slot) {
            healthy = encoder.encode(next++);
            std::lock_guard lock(m_mutex);
            ++m_encoded;
        }
    };

    while (true) {
        Item item;
        bool finishing = false;
        qint64 endTime = 0;
        {
            std::unique_lock lock(m_mutex);
            // Queued frames are all taken before finishing is acted on, so frames appended before
            // finish are still placed.
            m_wake.wait(lock, [this] { return m_finishing || !m_queue.empty(); });
            if (!m_queue.empty()) {
                item = std::move(m_queue.front());
                m_queue.pop_front();
            } else {
                finishing = true;
                endTime = m_endTime;
            }
        }
        if (finishing) {
            // An end 10 seconds after the start at 30 fps gives 300, so slots 0 to 299 are
            // written, capped by the limit.
            const qint64 last = std::min(slotOf(endTime), slotLimit);
            // A recording that never received a picture fails, and its file is then removed below.
            if (healthy && !hasPicture) {
                healthy = false;
                encoder.error = QStringLiteral("No frame reached the recording");
            }
            fillTo(last);
            if (healthy)
                healthy = encoder.close();
            break;
        }
        const auto began = std::chrono::steady_clock::now();
        // Frames taken before the start time go to slot 0.
        qint64 slot = std::max<qint64>(0, slotOf(item.time));
        bool used = false;
        {
            std::lock_guard lock(m_mutex);
            // Frames taken after the end do not belong to the clip.
            if ((m_finishing && slot >= slotOf(m_endTime)) || slot >= slotLimit)
                slot = -1;
        }
        // A slot below next is already filled, so a second frame for the same slot is dropped.
        if (healthy && slot >= next) {
            // With next at 5 and a frame for slot 8, slots 5 to 7 repeat the previous picture
            // before this one is converted.
            if (hasPicture)
                fillTo(slot); // the slots this frame came too late for keep the previous picture
            healthy = healthy && encoder.convert(item.frame);
            if (healthy) {
                // The first picture also stands in for the slots before it.
                hasPicture = true;
                // On the first picture next is still 0, so a first frame at slot 3 fills slots 0
                // to 3.
                fillTo(slot + 1);
                used = true;
            }
        }
        // The time measured includes the padding pictures encoded for this frame.
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::lock_guard lock(m_mutex);
        m_encodingSeconds += spent;
        if (!used)
            ++m_dropped;
    }

    std::optional<QString> error;
    if (!healthy) {
        error = encoder.error;
        consoleLine(QStringLiteral("Recording failed: ") + encoder.error);
    }
    // Closed before the completion, so whoever waits for this thread afterwards waits for nothing.
    owned.reset();
    if (error)
        QFile::remove(m_settings.path); // a file without its index is no movie: leave none behind
    Completion done;
    {
        std::lock_guard lock(m_mutex);
        done = std::move(m_done);
    }
    // done is empty when the destructor ended the clip without finish.
    if (done)
        done(error);
}

} // namespace kelvo
