// SPDX-License-Identifier: Apache-2.0
#include "capture/encode/H264Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace kelvo {

namespace {

// Turns a negative FFmpeg result into a message prefixed by `what`, for example "The encoder
// failed: " followed by FFmpeg's text for that code.
QString avError(const QString &what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return what + QStringLiteral(": ") + QString::fromUtf8(text);
}

// libx264 through FFmpeg's encoder interface.
class X264Encoder final : public H264Encoder {
public:
    // Also runs when open failed partway: both FFmpeg free functions take a pointer to null and
    // leave the member null.
    ~X264Encoder() override
    {
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
    }

    // The steps run in this order: find the encoder, allocate the context and packet, set the
    // fields, open, then describe the stream.
    bool open(const Settings &settings, AVCodecParameters *stream, QString *error) override
    {
        const AVCodec *encoder = avcodec_find_encoder_by_name("libx264");
        if (!encoder) {
            *error = QStringLiteral("FFmpeg has no libx264 encoder");
            return false;
        }
        m_codec = avcodec_alloc_context3(encoder);
        m_packet = av_packet_alloc();
        if (!m_codec || !m_packet) {
            *error = QStringLiteral("No memory for the H.264 encoder");
            return false;
        }
        m_codec->width = settings.frameSize.width();
        m_codec->height = settings.frameSize.height();
        m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // Timestamps count frames: at 30 frames per second the time base is 1/30, so pts 30 falls
        // one second in.
        m_codec->time_base = AVRational{1, settings.framesPerSecond};
        m_codec->framerate = AVRational{settings.framesPerSecond, 1};
        m_codec->bit_rate = settings.averageBitRate;
        m_codec->gop_size = settings.framesPerSecond; // a key frame a second: readers seek cheaply
        m_codec->thread_count = settings.threads;
        if (settings.globalHeader)
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // These are libx264's private options, and they only take effect when set before
        // avcodec_open2.
        av_opt_set(m_codec->priv_data, "profile", settings.profile.toLatin1().constData(), 0);
        av_opt_set(m_codec->priv_data, "preset", settings.preset.toLatin1().constData(), 0);
        int result = avcodec_open2(m_codec, encoder, nullptr);
        if (result < 0) {
            *error = avError(QStringLiteral("The H.264 encoder does not open"), result);
            return false;
        }
        // This is copied after opening because, with a global header, the encoder fills its
        // extradata only on open.
        if (avcodec_parameters_from_context(stream, m_codec) < 0) {
            *error = QStringLiteral("The movie's video track cannot be made");
            return false;
        }
        return true;
    }

    // Sends one frame, then drains every packet that is ready. A null picture is FFmpeg's signal
    // to flush.
    bool encode(const AVFrame *picture, const PacketSink &sink, QString *error) override
    {
        int result = avcodec_send_frame(m_codec, picture);
        if (result < 0) {
            *error = avError(QStringLiteral("The encoder refused a frame"), result);
            return false;
        }
        // The same packet is reused, and each receive replaces it, so the sink must finish with it
        // or take its own reference.
        while ((result = avcodec_receive_packet(m_codec, m_packet)) == 0) {
            if (!sink(m_packet))
                return false;
        }
        // EAGAIN (more input wanted) and EOF (fully flushed) are normal ends of the loop.
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            *error = avError(QStringLiteral("The encoder failed"), result);
            return false;
        }
        return true;
    }

private:
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
};

} // namespace

std::unique_ptr<H264Encoder> H264Encoder::make()
{
    return std::make_unique<X264Encoder>();
}

QString H264Encoder::name()
{
    return QStringLiteral("libx264");
}

} // namespace kelvo
