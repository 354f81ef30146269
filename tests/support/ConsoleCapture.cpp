// SPDX-License-Identifier: Apache-2.0
#include "ConsoleCapture.h"

#include "TestSupport.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <vector>

namespace kelvo::test {

// The captures alive now. The message handler and the category filter are installed when the
// first one starts and restored when the last one ends.
struct ConsoleCaptures {
    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }
    static std::vector<ConsoleCapture *> &active()
    {
        static std::vector<ConsoleCapture *> captures;
        return captures;
    }
    static QtMessageHandler &previousHandler()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QLoggingCategory::CategoryFilter &previousFilter()
    {
        static QLoggingCategory::CategoryFilter filter = nullptr;
        return filter;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QtMessageHandler next = nullptr;
        {
            QMutexLocker lock(&mutex());
            const QByteArray category(context.category ? context.category : "default");
            for (ConsoleCapture *capture : active()) {
                if (capture->m_category.isEmpty() || capture->m_category == category)
                    capture->m_lines.append(message);
            }
            next = previousHandler();
        }
        if (next)
            next(type, context, message);
    }

    // Qt calls the filter with its own lock held and never from inside handle(): the mutex here
    // cannot deadlock with it.
    static void filter(QLoggingCategory *category)
    {
        if (QLoggingCategory::CategoryFilter previous = previousFilter())
            previous(category);
        QMutexLocker lock(&mutex());
        const QByteArray name(category->categoryName());
        const bool heard = std::any_of(active().begin(), active().end(),
                                       [&name](const ConsoleCapture *capture) { return capture->m_category == name; });
        if (heard) {
            category->setEnabled(QtInfoMsg, true);
            category->setEnabled(QtWarningMsg, true);
        }
    }
};

ConsoleCapture::ConsoleCapture(QByteArray category) : m_category(std::move(category))
{
    bool first = false;
    {
        QMutexLocker lock(&ConsoleCaptures::mutex());
        first = ConsoleCaptures::active().empty();
        ConsoleCaptures::active().push_back(this);
    }
    if (first) {
        ConsoleCaptures::previousHandler() = qInstallMessageHandler(ConsoleCaptures::handle);
        ConsoleCaptures::previousFilter() = QLoggingCategory::installFilter(ConsoleCaptures::filter);
    } else {
        // Runs the filter over every category again, so this capture's category is heard too.
        QLoggingCategory::installFilter(ConsoleCaptures::filter);
    }
}

ConsoleCapture::~ConsoleCapture()
{
    bool last = false;
    {
        QMutexLocker lock(&ConsoleCaptures::mutex());
        auto &active = ConsoleCaptures::active();
        active.erase(std::remove(active.begin(), active.end(), this), active.end());
        last = active.empty();
    }
    if (last) {
        qInstallMessageHandler(ConsoleCaptures::previousHandler());
        // Reinstating the earlier filter (or Qt's own for none) runs it over every category again,
        // so the rules in force before the capture apply once more.
        QLoggingCategory::installFilter(ConsoleCaptures::previousFilter());
    } else {
        QLoggingCategory::installFilter(ConsoleCaptures::filter);
    }
}

QStringList ConsoleCapture::lines() const
{
    QMutexLocker lock(&ConsoleCaptures::mutex());
    return m_lines;
}

bool ConsoleCapture::contains(const QString &text) const
{
    const QStringList all = lines();
    return std::any_of(all.begin(), all.end(), [&text](const QString &line) { return line.contains(text); });
}

bool ConsoleCapture::waitFor(const QString &text, std::chrono::milliseconds timeout) const
{
    return waitUntil([this, &text] { return contains(text); }, timeout);
}

void ConsoleCapture::clear()
{
    QMutexLocker lock(&ConsoleCaptures::mutex());
    m_lines.clear();
}

} // namespace kelvo::test
