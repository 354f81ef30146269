// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

extern "C" {
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
}

namespace kelvo {

// The movie writer's H.264 encoder. Which one the library carries is chosen when it is built
// (KELVO_ENCODER): libx264 through FFmpeg, or Cisco's OpenH264 called directly. Both take 4:2:0
// pictures at a constant frame rate and hand back packets in the encoder's time base of one tick
// per frame, with the parameter sets in the stream's description, ready for the MP4 muxer.
class H264Encoder {
public:
    struct Settings {
        QSize frameSize; // even width and height
        int framesPerSecond = 30;
        qint64 averageBitRate = 1998848;
        QString profile; // "main" or "baseline"
        QString preset;  // libx264's speed; OpenH264 has none and ignores it
        int threads = 1;
        bool globalHeader = true; // the container wants the parameter sets apart from the packets
    };
    // Receives each finished packet; false stops the encoding with the writer's error.
    using PacketSink = std::function<bool(AVPacket *packet)>;

    virtual ~H264Encoder() = default;

    // Opens the encoder and describes its stream (codec, size, bit rate, parameter sets) in
    // `stream`. On failure, `error` says why.
    virtual bool open(const Settings &settings, AVCodecParameters *stream, QString *error) = 0;
    // Encodes a YUV 4:2:0 picture whose pts is its frame index; a null picture drains the
    // encoder. Every packet that comes out goes to `sink`.
    virtual bool encode(const AVFrame *picture, const PacketSink &sink, QString *error) = 0;

    // The encoder this library was built with.
    static std::unique_ptr<H264Encoder> make();
    // Its name as the build and the package name it: "libx264" or "openh264".
    static QString name();
};

} // namespace kelvo
