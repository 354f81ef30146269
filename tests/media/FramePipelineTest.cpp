// SPDX-License-Identifier: Apache-2.0
#include "MediaTestSupport.h"
#include "StreamTestSupport.h"

#include "core/MainQueue.h"
#include "media/FramePipeline.h"
#include "media/ImageGenerator.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::clips;
using test::waitUntil;

// Plans every step-th index from first up to but not including total, each at index * (ticks /
// total) in the clip's timescale. For example, 5 s at a timescale of 15360 gives 76800 ticks and
// 512 per frame, so index 10 maps to {5120, 15360}; the integer division truncates.
std::vector<FramePipeline::Planned> planOf(const ImageGenerator &generator, qint64 first, qint64 step, qint64 total)
{
    const MediaTime duration = generator.duration();
    const qint64 ticks = qint64(double(duration.timescale) * duration.seconds());
    std::vector<FramePipeline::Planned> plan;
    for (qint64 index = first; index < total; index += step)
        plan.push_back({index, {index * (ticks / total), duration.timescale}});
    return plan;
}

// Takes every frame of the plan, one after the other as the sending loop does, for `context`
// (which outlives the pipeline).
QList<FramePipeline::Encoded> takeAll(const QObject &context, FramePipeline &pipeline, size_t count, bool *onMainQueue)
{
    QList<FramePipeline::Encoded> taken;
    // next is recursive: each callback asks for another frame only while nextIndex() still has a
    // value, so frames are requested one at a time, never several at once.
    std::function<void()> next = [&] {
        pipeline.take(&context, [&](FramePipeline::Encoded frame) {
            *onMainQueue = *onMainQueue && MainQueue::isMainThread();
            taken.append(std::move(frame));
            if (pipeline.nextIndex())
                next();
        });
    };
    next();
    // Stops once all count frames are in, or as soon as the last frame taken has an empty image,
    // meaning extraction failed; the wait is capped at 60 s.
    waitUntil([&] { return size_t(taken.size()) == count || (!taken.isEmpty() && taken.last().image.isEmpty()); },
              std::chrono::seconds(60));
    return taken;
}

TEST(FramePipeline, DeliversThePlannedFramesInOrderOnTheMainQueue)
{
    // depth goes to the pipeline as its fourth constructor argument; the case names call depth 1
    // "one frame ahead".
    struct Case {
        const char *name;
        qint64 first;
        qint64 step;
        int depth;
    };
    const Case cases[] = {
        {"every frame", 0, 1, 3},
        {"every 14th from 10, one frame ahead", 10, 14, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto generator = std::make_shared<ImageGenerator>(clips().frames150);
        const std::vector<FramePipeline::Planned> plan = planOf(*generator, c.first, c.step, 150);
        QObject context;
        FramePipeline pipeline(generator, plan, 30, c.depth);
        // Before anything is taken, nextIndex already reports the first planned index.
        EXPECT_EQ(pipeline.nextIndex(), c.first);
        bool onMainQueue = true;
        const QList<FramePipeline::Encoded> taken = takeAll(context, pipeline, plan.size(), &onMainQueue);
        ASSERT_EQ(size_t(taken.size()), plan.size());
        EXPECT_TRUE(onMainQueue);
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(taken[qsizetype(i)].index, plan[i].index);
            // frameCode reads the number drawn into the pixels, so this checks the picture itself
            // belongs to the planned frame and not only its index label.
            EXPECT_EQ(test::frameCode(QImage::fromData(taken[qsizetype(i)].image)), plan[i].index);
        }
        // With every planned frame taken there is no next index.
        EXPECT_FALSE(pipeline.nextIndex().has_value());
    }
}

TEST(FramePipeline, AFrameThatCannotBeExtractedComesOutEmptyWithTheReason)
{
    auto generator = std::make_shared<ImageGenerator>(clips().notMedia);
    QObject context;
    // Two planned frames, at 0 and 1/30 s, from a file that is not a movie.
    FramePipeline pipeline(generator, {{0, {0, 30}}, {1, {1, 30}}}, 30);
    bool onMainQueue = true;
    const QList<FramePipeline::Encoded> taken = takeAll(context, pipeline, 2, &onMainQueue);
    // The first frame comes back empty with a reason, and takeAll stops there because its image is
    // empty.
    ASSERT_EQ(taken.size(), 1);
    EXPECT_TRUE(taken.first().image.isEmpty());
    EXPECT_FALSE(taken.first().error.isEmpty());
}

TEST(FramePipeline, NothingArrivesOnceThePipelineHasGone)
{
    auto generator = std::make_shared<ImageGenerator>(clips().frames150);
    int delivered = 0;
    QObject context;
    {
        FramePipeline pipeline(generator, planOf(*generator, 0, 1, 150), 30);
        pipeline.take(&context, [&](FramePipeline::Encoded) { ++delivered; });
    }
    // Running the main queue and spinning afterwards gives any pending delivery the chance to
    // arrive, so the count below reflects everything that could come.
    test::drainMainQueue();
    test::spin(std::chrono::milliseconds(100));
    // A frame already handed to the main queue still arrives; nothing after the pipeline has gone.
    EXPECT_LE(delivered, 1);
}

} // namespace
} // namespace kelvo
