#include "media/FramePipeline.h"

#include "core/MainQueue.h"
#include "media/ImageCompression.h"
#include "media/ImageGenerator.h"

#include <QImage>

namespace kelvo {

struct FramePipeline::Picture {
    qint64 index = 0;
    std::optional<QImage> image;
    QString error;
};

FramePipeline::FramePipeline(std::shared_ptr<ImageGenerator> generator, std::vector<Planned> plan,
                             int expectedSizeInKb, int depth)
    : m_generator(std::move(generator)), m_plan(std::move(plan)), m_expectedSizeInKb(expectedSizeInKb),
      m_depth(size_t(std::max(1, depth)))
{
    m_extractor = std::thread([this] { extractLoop(); });
    m_encoder = std::thread([this] { encodeLoop(); });
}

FramePipeline::~FramePipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting = nullptr;
    }
    m_changed.notify_all();
    m_extractor.join();
    m_encoder.join();
}

std::optional<qint64> FramePipeline::nextIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_taken < m_plan.size() ? std::optional(m_plan[m_taken].index) : std::nullopt;
}

void FramePipeline::take(Delivery delivery)
{
    std::unique_lock lock(m_mutex);
    if (m_taken >= m_plan.size())
        return;
    m_waiting = std::move(delivery);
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
    lock.unlock();
    m_changed.notify_all();  // room for one more encoded frame
    MainQueue::post([delivery = std::move(delivery), frame = std::move(frame)]() mutable {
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
        if (failed)
            return;  // the transfer ends at this frame
    }
}

void FramePipeline::encodeLoop()
{
    FrameCompressor compressor(m_expectedSizeInKb);
    for (size_t position = 0; position < m_plan.size(); ++position) {
        std::shared_ptr<Picture> picture;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] {
                return m_stopping || (!m_extracted.empty() && m_encoded.size() < m_depth);
            });
            if (m_stopping)
                return;
            picture = std::move(m_extracted.front());
            m_extracted.pop_front();
        }
        m_changed.notify_all();  // room for one more picture

        Encoded encoded{picture->index, {}, picture->error};
        if (picture->image) {
            encoded.image = compressor.compress(*picture->image);
            if (encoded.image.isEmpty())
                encoded.error = QStringLiteral("The frame could not be encoded");
        }
        picture.reset();
        const bool failed = encoded.image.isEmpty();
        {
            std::unique_lock lock(m_mutex);
            m_encoded.push_back(std::move(encoded));
            deliverLocked(lock);
        }
        if (failed)
            return;
    }
}

} // namespace kelvo
