/*
 * A reader thread drives the DocumentScan, fills batches with built rows and the scan's progress
 * reports, and queues them in m_full. The caller's next() drains one batch at a time and hands
 * each drained batch back to m_free for reuse. At most kBatches batches ever exist, so the reader
 * blocks in freeBatch when the caller falls behind. m_mutex and m_changed guard the queues, flags,
 * error and result. m_current and m_at belong to the caller's thread alone.
 */
#include "update/RowsAhead.h"

#include <utility>

using wendle::database::RowValues;

namespace wendle::update {
namespace {

// Rows per batch, and batches in all: enough that neither side waits on the other often,
// few enough to stay a small fixed amount of memory.
constexpr size_t kRowsPerBatch = 128;
constexpr size_t kBatches = 4;

}  // namespace

RowsAhead::RowsAhead(DocumentScan& scan, BuildRow build)
    : m_scan(scan), m_build(std::move(build)), m_thread([this] { read(); }) {}

// The reader checks m_stop only in freeBatch, so join may wait until the batch being filled is
// finished.
RowsAhead::~RowsAhead() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::unique_ptr<RowsAhead::Batch> RowsAhead::freeBatch() {
    std::unique_lock lock(m_mutex);
    // This blocks until a stop is requested, a used batch is returned, or fewer than kBatches
    // batches have been made.
    m_changed.wait(lock, [this] { return m_stop || !m_free.empty() || m_batches < kBatches; });
    if (m_stop) {
        return nullptr;
    }
    if (m_free.empty()) {
        ++m_batches;
        return std::make_unique<Batch>();
    }
    std::unique_ptr<Batch> batch = std::move(m_free.back());
    m_free.pop_back();
    // Resetting only used keeps the items vector, so its rows' storage is reused rather than
    // reallocated.
    batch->used = 0;
    return batch;
}

void RowsAhead::read() {
    try {
        std::unique_ptr<Batch> batch;
        // Progress items go into the batch being filled and do not count toward kRowsPerBatch, so
        // a batch can hold more than 128 items.
        m_scan.setProgress([this, &batch](int passes) {
            Item& item = batch->add();
            item.isProgress = true;
            item.passes = passes;
            item.bytesRead = m_scan.bytesRead();
        });
        ScanEntry entry;
        bool more = true;
        while (more) {
            batch = freeBatch();
            if (!batch) {
                return;  // the run stopped asking
            }
            size_t rows = 0;
            while (rows < kRowsPerBatch && (more = m_scan.nextEntry(entry))) {
                Item& item = batch->add();
                item.isProgress = false;
                m_build(entry, item.row);
                ++rows;
            }
            {
                const std::lock_guard lock(m_mutex);
                m_full.push_back(std::move(batch));
                // The result is copied under the lock, so a caller that has seen next() return
                // null also sees the final result.
                if (!more) {
                    m_result = m_scan.result();
                    m_done = true;
                }
            }
            m_changed.notify_all();
        }
    } catch (...) {
        {
            const std::lock_guard lock(m_mutex);
            // Batches queued before the failure are still handed over; next() rethrows only once
            // m_full is empty.
            m_error = std::current_exception();
            m_done = true;
        }
        m_changed.notify_all();
    }
}

const RowValues* RowsAhead::next(const Progress& progress) {
    for (;;) {
        while (m_current && m_at < m_current->used) {
            const Item& item = m_current->items[m_at++];
            if (!item.isProgress) {
                return &item.row;
            }
            if (progress) {
                progress(item.passes, item.bytesRead);
            }
        }
        std::unique_lock lock(m_mutex);
        if (m_current) {
            // Returning the drained batch wakes a reader waiting in freeBatch.
            m_free.push_back(std::move(m_current));
            m_changed.notify_all();
        }
        m_changed.wait(lock, [this] { return !m_full.empty() || m_done; });
        if (m_full.empty()) {
            if (m_error) {
                std::rethrow_exception(m_error);
            }
            return nullptr;
        }
        m_current = std::move(m_full.front());
        m_full.pop_front();
        m_at = 0;
    }
}

}  // namespace wendle::update
