// SPDX-License-Identifier: Apache-2.0
#include "media/FramePipeline.h"

#include "core/MainQueue.h"
#include "media/ImageCompression.h"
#include "media/ImageGenerator.h"

#include <QImage>

namespace kelvo {

// One frame taken out of the movie, or the reason it could not be, waiting in m_extracted for an
// encoder.
struct FramePipeline::Picture {
    qint64 index = 0;
    std::optional<QImage> image;
    QString error;
};

FramePipeline::FramePipeline(std::shared_ptr<ImageGenerator> generator, std::vector<Planned> plan, int expectedSizeInKb,
                             int depth)
    : m_generator(std::move(generator)), m_plan(std::move(plan)), m_expectedSizeInKb(expectedSizeInKb),
      m_depth(size_t(std::max(1, depth)))
{
    m_extractor = std::thread([this] { extractLoop(); });
    // Encoding a frame takes about twice as long as extracting it: two encoders keep up.
    for (int i = 0; i < 2; ++i)
        m_encoders.emplace_back([this] { encodeLoop(); });
}

FramePipeline::~FramePipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // The waiting delivery is dropped under the lock, so an encoder finishing during shutdown
        // finds nothing to post.
        m_waiting = nullptr;
    }
    m_changed.notify_all();
    m_extractor.join();
    for (std::thread &encoder : m_encoders)
        encoder.join();
}

std::optional<qint64> FramePipeline::nextIndex() const
{
    std::lock_guard lock(m_mutex);
    // m_taken counts the frames already handed out, so it is also the plan position of the next
    // one.
    return m_taken < m_plan.size() ? std::optional(m_plan[m_taken].index) : std::nullopt;
}

void FramePipeline::take(const QObject *context, Delivery delivery)
{
    std::unique_lock lock(m_mutex);
    // Once the plan is used up, a take is ignored and its delivery is never called.
    if (m_taken >= m_plan.size())
        return;
    m_waiting = std::move(delivery);
    m_waitingContext = context;
    // A frame that is already encoded is posted now; otherwise the encoder that completes the next
    // frame in plan order posts it.
    deliverLocked(lock);
}

void FramePipeline::deliverLocked(std::unique_lock<std::mutex> &lock)
{
    if (!m_waiting || m_encoded.empty())
        return;
    Encoded frame = std::move(m_encoded.front());
    m_encoded.pop_front();
    ++m_taken;
    Delivery delivery = std::exchange(m_waiting, nullptr);
    const QObject *context = std::exchange(m_waitingContext, nullptr);
    // The mutex is released while waking the threads and posting, then taken again, because the
    // caller still holds the lock.
    lock.unlock();
    m_changed.notify_all(); // room for one more encoded frame
    MainQueue::post(context, [delivery = std::move(delivery), frame = std::move(frame)]() mutable {
        delivery(std::move(frame));
    });
    lock.lock();
}

void FramePipeline::extractLoop()
{
    for (const Planned &planned : m_plan) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || m_extracted.size() < m_depth; });
            if (m_stopping)
                return;
        }
        auto picture = std::make_shared<Picture>();
        picture->index = planned.index;
        picture->image = m_generator->image(planned.time, &picture->error);
        const bool failed = !picture->image;
        {
            std::lock_guard lock(m_mutex);
            m_extracted.push_back(std::move(picture));
        }
        m_changed.notify_all();
        // A failed picture is still queued so its error reaches an encoder and then take(); the
        // extractor stops there.
        if (failed)
            return; // the transfer ends at this frame
    }
}

void FramePipeline::encodeLoop()
{
    FrameCompressor compressor(m_expectedSizeInKb);
    while (true) {
        std::shared_ptr<Picture> picture;
        size_t position = 0;
        {
            std::unique_lock lock(m_mutex);
            // Frames finished ahead of an earlier one count against the bound too, so that one slow
            // frame cannot let the other encoder run far ahead.
            m_changed.wait(lock, [this] {
                return m_stopping || m_encoding >= m_plan.size()
                       || (!m_extracted.empty() && m_encoded.size() + m_finished.size() < m_depth);
            });
            if (m_stopping || m_encoding >= m_plan.size())
                return;
            picture = std::move(m_extracted.front());
            m_extracted.pop_front();
            // Two encoders finish out of order, so each remembers its plan position. If one takes
            // position 4 and the other position 5 and 5 is done first, 5 waits in m_finished. When
            // 4 arrives, both move to m_encoded in order.
            position = m_encoding++;
        }
        m_changed.notify_all(); // room for one more picture

        Encoded encoded{picture->index, {}, picture->error};
        if (picture->image) {
            encoded.image = compressor.compress(*picture->image);
            if (encoded.image.isEmpty())
                encoded.error = QStringLiteral("The frame could not be encoded");
        }
        // The decoded image is released before the lock is taken again, so at most the bounded
        // pictures stay alive.
        picture.reset();
        const bool failed = encoded.image.isEmpty();
        {
            std::unique_lock lock(m_mutex);
            m_finished.emplace(position, std::move(encoded));
            // Hand on, in plan order, every frame whose predecessors are all done.
            for (auto next = m_finished.find(m_handed); next != m_finished.end(); next = m_finished.find(m_handed)) {
                m_encoded.push_back(std::move(next->second));
                m_finished.erase(next);
                ++m_handed;
            }
            if (failed)
                m_encoding = m_plan.size(); // the transfer ends at this frame: nothing after it is encoded
            deliverLocked(lock);
        }
        // m_encoding or the queues may have changed, so the extractor and the other encoder
        // re-check their waits.
        m_changed.notify_all();
        if (failed)
            return;
    }
}

} // namespace kelvo
