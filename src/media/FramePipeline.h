// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/MediaTime.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QImage;
class QObject;

namespace kelvo {

class ImageGenerator;

// Extracts and encodes the frames of a transfer ahead of the sending loop: one thread takes the
// frames out of the movie in order while two others encode the previous ones, in turn (compressTo's
// result, each through a FrameCompressor of its own, whose search starts where that thread's
// previous frame ended), each handing on through a small bounded queue, so at most a few pictures
// and encoded frames exist at any time, however long the clip. Frames come out strictly in plan
// order; what they contain does not depend on the threads.
class FramePipeline {
public:
    struct Planned {
        qint64 index = 0; // the frame's index in the clip
        MediaTime time;   // where it is taken
    };
    struct Encoded {
        qint64 index = 0;
        QByteArray image; // empty when the frame could not be extracted or encoded
        QString error;    // why, when it could not
    };
    using Delivery = std::function<void(Encoded)>;

    // Starts at once on the frames of `plan`. `depth` bounds each of the two queues.
    FramePipeline(std::shared_ptr<ImageGenerator> generator, std::vector<Planned> plan, int expectedSizeInKb,
                  int depth = 3);
    // Stops both threads and waits for them.
    ~FramePipeline();
    FramePipeline(const FramePipeline &) = delete;
    FramePipeline &operator=(const FramePipeline &) = delete;

    // The index of the frame the next take() delivers; nothing when the plan is used up.
    std::optional<qint64> nextIndex() const;

    // Hands the next frame of the plan to `delivery` on the main queue, once it is ready (never
    // inside this call). One take at a time: a take while another is waiting replaces it. The
    // delivery belongs to `context`, which must outlive this pipeline (its threads post to it):
    // once the context has gone, nothing is delivered.
    void take(const QObject *context, Delivery delivery);

private:
    struct Picture;
    void extractLoop();
    void encodeLoop();
    void deliverLocked(std::unique_lock<std::mutex> &lock);

    const std::shared_ptr<ImageGenerator> m_generator;
    const std::vector<Planned> m_plan;
    const int m_expectedSizeInKb;
    const size_t m_depth;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Picture>> m_extracted; // taken out of the movie, not yet encoded
    size_t m_encoding = 0;                            // plan position of the next picture to encode
    std::map<size_t, Encoded> m_finished;             // encoded ahead of an earlier frame, by position
    size_t m_handed = 0;                              // frames moved to m_encoded so far
    std::deque<Encoded> m_encoded;                    // ready in plan order, not yet taken
    size_t m_taken = 0;                               // frames handed to take()
    Delivery m_waiting;                               // a take() waiting for its frame
    const QObject *m_waitingContext = nullptr;        // and the context it belongs to
    bool m_stopping = false;

    std::thread m_extractor;
    std::vector<std::thread> m_encoders;
};

} // namespace kelvo
