#include "JetReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// mdbtools.h includes these inside its extern "C" block, where glib's C++ templates do not
// compile; having them included first makes those inclusions no-ops.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

using wendle::database::JetFailure;
using wendle::database::JetFrameWriter;
using wendle::database::JetReaderOutOfMemory;
using wendle::database::JetValueKind;

namespace wendle::jetreader {
namespace {

struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using HandlePtr = std::unique_ptr<MdbHandle, HandleCloser>;
using TablePtr = std::unique_ptr<MdbTableDef, TableFreer>;

constexpr size_t SendEvery = 256 * 1024;  // bytes of frames held before they go out

// Ends the reading; becomes the Failure frame.
struct Failed {
    JetFailure failure;
    std::string detail;
    std::string table;
};

[[noreturn]] void fail(JetFailure failure, const std::string& detail = {},
                       const std::string& table = {}) {
    throw Failed{failure, detail, table};
}

// libmdb warns, and goes on, when what it reads makes no sense; we stop at its first word.
void checkWarnings(const Io& io, const std::string& table = {}) {
    const std::string warning = io.warning();
    if (warning.empty()) {
        return;
    }
    if (warning.find("beyond EOF") != std::string::npos) {
        fail(JetFailure::CutShort, warning, table);
    }
    fail(table.empty() ? JetFailure::Damaged : JetFailure::TableDamaged, warning, table);
}

// libmdb reports nothing useful for a file that is not a Jet database, and loops without end
// on one that stops inside a page.
void checkHeader(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.size() < 0x15 || bytes.substr(0, 4) != "\x00\x01\x00\x00"sv ||
        (bytes.substr(4, 16) != "Standard Jet DB\0"sv &&
         bytes.substr(4, 16) != "Standard ACE DB\0"sv)) {
        fail(JetFailure::NotJet);
    }
    const int version = static_cast<unsigned char>(bytes[0x14]);
    if (version > MDB_VER_ACCDB_2019) {
        fail(JetFailure::Version);
    }
    const size_t pageSize = version == MDB_VER_JET3 ? 2048 : 4096;
    if (bytes.size() < 2 * pageSize || bytes.size() % pageSize != 0) {
        fail(JetFailure::NotWholePages);
    }
}

uint32_t littleEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Writes the values of the current row of one table as the file stores them.
class RowReader {
public:
    RowReader(MdbHandle* mdb, MdbTableDef* def, const std::string& table, size_t fileSize)
        : m_mdb(mdb), m_def(def), m_table(table), m_fileSize(fileSize), m_buffers(def->num_cols) {
        // Yes/No values live in the row's null mask; libmdb only hands them out through a
        // bound buffer. OLE fields need one to carry the object's header to the reader.
        for (guint c = 0; c < def->num_cols; ++c) {
            MdbColumn* col = column(c);
            if (col->col_type == MDB_BOOL) {
                m_buffers[c].resize(64);
            } else if (col->col_type == MDB_OLE) {
                m_buffers[c].resize(std::max<size_t>(MDB_BIND_SIZE, 2 * MDB_PGSIZE));
            }
            if (!m_buffers[c].empty()) {
                mdb_bind_column(def, static_cast<int>(c) + 1, m_buffers[c].data(), nullptr);
            }
        }
    }

    MdbColumn* column(guint c) const {
        return static_cast<MdbColumn*>(g_ptr_array_index(m_def->columns, c));
    }

    // Writes the value of field c.
    void value(guint c, JetFrameWriter& out) {
        MdbColumn* col = column(c);
        if (col->col_type == MDB_BOOL) {
            out.value(std::strcmp(m_buffers[c].data(), m_mdb->boolean_true_value) == 0
                          ? JetValueKind::True
                          : JetValueKind::False);
            return;
        }
        const int start = col->cur_value_start;
        const int size = col->cur_value_len;
        if (size <= 0) {
            out.value(JetValueKind::Null);
            return;
        }
        if (start < 0 || start + size > m_mdb->fmt->pg_size) {
            damaged();
        }
        const unsigned char* p = m_mdb->pg_buf + start;
        const auto stored = [&](JetValueKind kind, int bytes) {
            if (size < bytes) {
                damaged();
            }
            out.value(kind, std::string_view(reinterpret_cast<const char*>(p),
                                             static_cast<size_t>(bytes)));
        };
        switch (col->col_type) {
            case MDB_BYTE:
                return stored(JetValueKind::Byte, 1);
            case MDB_INT:
                return stored(JetValueKind::Integer, 2);
            case MDB_LONGINT:
            case MDB_COMPLEX:
                return stored(JetValueKind::Long, 4);
            case MDB_MONEY:
                return stored(JetValueKind::Currency, 8);
            case MDB_FLOAT:
                return stored(JetValueKind::Single, 4);
            case MDB_DOUBLE:
                return stored(JetValueKind::Double, 8);
            case MDB_DATETIME:
                return stored(JetValueKind::DateTime, 8);
            case MDB_NUMERIC: {
                if (size < 17) {
                    damaged();
                }
                std::string decimal(1, static_cast<char>(col->col_scale));
                decimal.append(reinterpret_cast<const char*>(p), 17);
                return out.value(JetValueKind::Decimal, decimal);
            }
            case MDB_REPID:
                return stored(JetValueKind::Guid, 16);
            case MDB_TEXT:
            case MDB_MEMO:
                return textValue(col, p, size, out);
            case MDB_OLE:
                return oleValue(col, out);
            default:  // MDB_BINARY and anything newer: keep the bytes
                return stored(JetValueKind::Binary, size);
        }
    }

private:
    [[noreturn]] void damaged() { fail(JetFailure::TableDamaged, {}, m_table); }

    void textValue(MdbColumn* col, const unsigned char* p, int size, JetFrameWriter& out) {
        size_t stored = static_cast<size_t>(size);
        if (col->col_type == MDB_MEMO && size >= MDB_MEMO_OVERHEAD) {
            // A memo's text lies elsewhere; its length is in the first four bytes.
            const size_t length = littleEndian32(p) & 0x3FFFFFFF;
            if (length > m_fileSize) {
                damaged();
            }
            stored = std::max(stored, length);
        }
        // libmdb converts into a buffer of the handle's bind size and silently cuts off
        // what does not fit; a stored byte never needs more than three bytes of UTF-8.
        const size_t oldBindSize = m_mdb->bind_size;
        mdb_set_bind_size(m_mdb, stored * 3 + 16);
        char* converted =
            mdb_col_to_string(m_mdb, m_mdb->pg_buf, col->cur_value_start, col->col_type, size);
        mdb_set_bind_size(m_mdb, oldBindSize);
        if (!converted) {
            out.value(JetValueKind::Null);
            return;
        }
        out.value(JetValueKind::Text, converted);
        g_free(converted);
    }

    void oleValue(MdbColumn* col, JetFrameWriter& out) {
        size_t size = 0;
        void* data = mdb_ole_read_full(m_mdb, col, &size);
        if (!data) {
            damaged();
        }
        out.value(JetValueKind::Binary, std::string_view(static_cast<const char*>(data), size));
        free(data);
    }

    MdbHandle* m_mdb;
    MdbTableDef* m_def;
    std::string m_table;
    size_t m_fileSize;
    std::vector<std::vector<char>> m_buffers;
};

struct ChosenTable {
    std::string name;
    TablePtr def;
};

void readTables(std::string_view bytes, const Io& io, JetFrameWriter& out) {
    checkHeader(bytes);
    // libmdb only reads the buffer; it is ours and stays as it is while libmdb holds it.
    HandlePtr mdb(mdb_open_buffer(const_cast<char*>(bytes.data()),
                                  static_cast<size_t>(bytes.size()), MDB_NOFLAGS));
    checkWarnings(io);
    if (!mdb) {
        fail(JetFailure::Damaged);
    }
    GPtrArray* catalog = mdb_read_catalog(mdb.get(), MDB_TABLE);
    checkWarnings(io);
    if (!catalog) {
        fail(JetFailure::Damaged);
    }
    std::vector<std::string> names;
    std::vector<MdbCatalogEntry*> entries;
    for (guint i = 0; i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) {
            names.emplace_back(entry->object_name);
            entries.push_back(entry);
        }
    }
    out.catalog(names);
    io.send(out.bytes());

    const std::optional<std::vector<int>> chosen = io.choose(names);
    if (!chosen) {
        return;  // the program that asked has gone
    }
    std::vector<ChosenTable> tables;
    for (int index : *chosen) {
        if (index < 0 || static_cast<size_t>(index) >= names.size()) {
            return;  // not an answer the program gives
        }
        const std::string& name = names[static_cast<size_t>(index)];
        TablePtr def(mdb_read_table(entries[static_cast<size_t>(index)]));
        if (!def || !mdb_read_columns(def.get())) {
            checkWarnings(io, name);
            fail(JetFailure::TableDamaged, {}, name);
        }
        checkWarnings(io, name);
        std::vector<std::string> fields;
        for (guint c = 0; c < def->num_cols; ++c) {
            fields.emplace_back(static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c))->name);
        }
        out.table(name, def->num_rows, fields);
        tables.push_back({name, std::move(def)});
    }
    io.send(out.bytes());

    for (ChosenTable& table : tables) {
        if (table.def->num_cols == 0) {
            continue;  // the program says so; it asks for no rows
        }
        RowReader reader(mdb.get(), table.def.get(), table.name, bytes.size());
        mdb_rewind_table(table.def.get());
        uint64_t rows = 0;
        while (mdb_fetch_row(table.def.get())) {
            out.beginRow(table.def->num_cols);
            for (guint c = 0; c < table.def->num_cols; ++c) {
                reader.value(c, out);
            }
            out.endRow();
            // A failure drops what has not been sent, this row with it.
            checkWarnings(io, table.name);
            ++rows;
            if (out.bytes().size() >= SendEvery) {
                io.send(out.bytes());
            }
        }
        checkWarnings(io, table.name);
        out.tableEnd(rows);
    }
    out.done();
}

}  // namespace

int readJet(std::string_view bytes, const Io& io) {
    JetFrameWriter out;
    out.bytes().reserve(2 * SendEvery);  // room for a piece and the row that ends it
    try {
        readTables(bytes, io, out);
        io.send(out.bytes());
        return 0;
    } catch (const Failed& f) {
        out.bytes().clear();  // a frame cut off midway is never sent; the failure ends it
        out.failure(f.failure, f.detail, f.table);
    } catch (const std::bad_alloc&) {
        return JetReaderOutOfMemory;  // what was sent so far ends inside a frame, or early
    }
    io.send(out.bytes());
    return 3;
}

std::optional<FileBytes> readWholeFile(const char* path, JetFrameWriter& out) {
    const auto failed = [&](JetFailure failure, const std::string& detail = {}) {
        out.failure(failure, detail);
        return std::nullopt;
    };
    const auto reason = [] { return std::string(std::strerror(errno)); };
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return failed(JetFailure::OpenFailed, reason());
    }
    const auto closer =
        std::unique_ptr<const int, void (*)(const int*)>(&fd, [](const int* f) { close(*f); });
    struct stat before {};
    if (fstat(fd, &before) != 0) {
        return failed(JetFailure::OpenFailed, reason());
    }
    if (!S_ISREG(before.st_mode)) {
        return failed(JetFailure::OpenFailed, "it is not a file");
    }
    FileBytes bytes;
    bytes.size = static_cast<size_t>(before.st_size);
    bytes.data.reset(new (std::nothrow) char[std::max<size_t>(bytes.size, 1)]);
    if (!bytes.data) {
        return failed(JetFailure::ReadFailed, "it is too large to read");
    }
    // The pages the file goes into, made in one call rather than one fault each; where the
    // system cannot, the reads make them.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<uintptr_t>(bytes.data.get());
    const uintptr_t first = (at + page - 1) & ~(page - 1);
    const uintptr_t end = (at + bytes.size) & ~(page - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
    constexpr size_t Chunk = 1024 * 1024;
    size_t got = 0;
    while (got < bytes.size) {
        const ssize_t n = read(fd, bytes.data.get() + got, std::min(Chunk, bytes.size - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failed(JetFailure::ReadFailed, reason());
        }
        if (n == 0) {
            return failed(JetFailure::Changed);  // shorter than it was a moment ago
        }
        got += static_cast<size_t>(n);
    }
    char extra;
    ssize_t n;
    do {
        n = read(fd, &extra, 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return failed(JetFailure::ReadFailed, reason());
    }
    struct stat after {};
    if (n > 0 || fstat(fd, &after) != 0 || after.st_size != before.st_size ||
        after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
        return failed(JetFailure::Changed);
    }
    return bytes;
}

}  // namespace wendle::jetreader
