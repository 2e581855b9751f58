#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/JetFrameWriter.h"

namespace wendle::jetreader {

// What the reader needs from the world around it.
struct Io {
    // Sends the frames written so far and clears them.
    std::function<void(std::string&)> send;
    // Given the catalog, the indexes of the tables to read, in order; nothing if no answer
    // came.
    std::function<std::optional<std::vector<int>>(const std::vector<std::string>&)> choose;
    // The first line libmdb has written (to its standard error or output, or through glib's
    // log) since the last call; empty if none. Forgets the rest.
    std::function<std::string()> warning;
};

// Reads a whole Jet file held in memory and writes what it holds as frames (JetFrameWriter.h):
// the catalog, then the chosen tables. Ends with Done (returns 0) or with a Failure frame
// (returns 3); JetReaderOutOfMemory when memory runs out. libmdb trusts its input: a damaged
// file can still crash or stall it, which is why this runs in a process of its own.
int readJet(std::string_view bytes, const Io& io);

// A file's bytes, held whole.
struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

// Reads the file whole with our own reads, so that a read error, a short read or a file that
// changes meanwhile is a failure rather than a page libmdb quietly takes as empty.
// On failure, writes the Failure frame to out and returns nothing.
std::optional<FileBytes> readWholeFile(const char* path, database::JetFrameWriter& out);

}  // namespace wendle::jetreader
