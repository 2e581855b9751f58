#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "database/TableWriter.h"
#include "update/DocumentScan.h"

namespace wendle::update {

// The document's entries as table rows, read and built on a thread of their own while the
// run reads the old table and writes the new one: reading and building an entry costs about
// as much as writing its row, and a second core does it meanwhile. Only a few batches of
// rows wait at any time, so memory does not grow with the document.
//
// The scan belongs to the thread from the constructor on; the caller asks for its result
// once next() has said there is nothing more.
class RowsAhead {
public:
    using BuildRow = std::function<void(const ScanEntry& entry, database::RowValues& row)>;
    // Called on the caller's thread, in document order, as the rows reach it: the pass count
    // and how many bytes of the document had been read at that pass.
    using Progress = std::function<void(int passes, size_t bytesRead)>;

    RowsAhead(DocumentScan& scan, BuildRow build);
    // Stops the thread if it is still reading.
    ~RowsAhead();
    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;

    // The next entry's row, valid until the next call; null after the last. Progress the
    // scan reported before that entry is passed to progress first. Rethrows what the
    // reading thread failed with.
    const database::RowValues* next(const Progress& progress);
    // What the scan came to; once next() has returned null.
    const ScanResult& result() const { return m_result; }

private:
    struct Item {
        bool isProgress = false;
        int passes = 0;
        size_t bytesRead = 0;
        database::RowValues row;
    };
    struct Batch {
        std::vector<Item> items;
        size_t used = 0;
        Item& add() {
            if (used == items.size()) {
                items.emplace_back();
            }
            return items[used++];
        }
    };

    void read();
    std::unique_ptr<Batch> freeBatch();

    DocumentScan& m_scan;
    BuildRow m_build;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Batch>> m_full;  // read, in document order
    std::vector<std::unique_ptr<Batch>> m_free;
    size_t m_batches = 0;  // made so far; never more than kBatches
    bool m_done = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    ScanResult m_result;

    // The caller's side.
    std::unique_ptr<Batch> m_current;
    size_t m_at = 0;

    std::thread m_thread;  // last: starts once everything above is made
};

}  // namespace wendle::update
