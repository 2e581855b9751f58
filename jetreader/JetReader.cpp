#include "JetReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "database/JetValue.h"
#include "platform/Cp1252.h"

// mdbtools.h includes these inside its extern "C" block, where glib's C++ templates do not
// compile; having them included first makes those inclusions no-ops.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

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
    QString detail;
    QString table;
};

[[noreturn]] void fail(JetFailure failure, const QString& detail = {}, const QString& table = {}) {
    throw Failed{failure, detail, table};
}

// libmdb converts text to UTF-8 with iconv; bytes that are not UTF-8 can only have come
// through unconverted, in the file's own code page.
QString fromLibmdb(const char* text, size_t size) {
    static QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(QByteArrayView(text, static_cast<qsizetype>(size)));
    if (decoder.hasError()) {
        decoder.resetState();
        return fromCp1252(std::string_view(text, size));
    }
    return decoded;
}

QString fromLibmdb(const char* text) { return fromLibmdb(text, std::strlen(text)); }

// libmdb warns, and goes on, when what it reads makes no sense; we stop at its first word.
void checkWarnings(const Io& io, const QString& table = {}) {
    const QString warning = io.warning();
    if (warning.isEmpty()) {
        return;
    }
    if (warning.contains(QLatin1String("beyond EOF"))) {
        fail(JetFailure::CutShort, warning, table);
    }
    fail(table.isEmpty() ? JetFailure::Damaged : JetFailure::TableDamaged, warning, table);
}

// libmdb reports nothing useful for a file that is not a Jet database, and loops without end
// on one that stops inside a page.
void checkHeader(QByteArrayView bytes) {
    if (bytes.size() < 0x15 || !bytes.startsWith(QByteArrayView("\x00\x01\x00\x00", 4)) ||
        (bytes.sliced(4, 16) != QByteArrayView("Standard Jet DB\0", 16) &&
         bytes.sliced(4, 16) != QByteArrayView("Standard ACE DB\0", 16))) {
        fail(JetFailure::NotJet);
    }
    const int version = static_cast<unsigned char>(bytes.at(0x14));
    if (version > MDB_VER_ACCDB_2019) {
        fail(JetFailure::Version);
    }
    const qsizetype pageSize = version == MDB_VER_JET3 ? 2048 : 4096;
    if (bytes.size() < 2 * pageSize || bytes.size() % pageSize != 0) {
        fail(JetFailure::NotWholePages);
    }
}

int64_t littleEndian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | p[i];
    }
    // Sign-extend what was read.
    const int unused = 64 - 8 * bytes;
    return unused == 0 ? static_cast<int64_t>(v) : static_cast<int64_t>(v << unused) >> unused;
}

double doubleAt(const unsigned char* p) {
    double d;
    const uint64_t bits = static_cast<uint64_t>(littleEndian(p, 8));
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

float singleAt(const unsigned char* p) {
    float f;
    const uint32_t bits = static_cast<uint32_t>(littleEndian(p, 4));
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Reads the values of the current row of one table as text.
class RowReader {
public:
    RowReader(MdbHandle* mdb, MdbTableDef* def, const QString& table, int64_t fileSize)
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

    // The value of field c; a null QString for no value and for an empty text.
    QString value(guint c) {
        MdbColumn* col = column(c);
        if (col->col_type == MDB_BOOL) {
            return std::strcmp(m_buffers[c].data(), m_mdb->boolean_true_value) == 0
                       ? QStringLiteral("True")
                       : QStringLiteral("False");
        }
        const int start = col->cur_value_start;
        const int size = col->cur_value_len;
        if (size <= 0) {
            return QString();
        }
        if (start < 0 || start + size > m_mdb->fmt->pg_size) {
            damaged();
        }
        const unsigned char* p = m_mdb->pg_buf + start;
        const auto need = [&](int bytes) {
            if (size < bytes) {
                damaged();
            }
        };
        QString text;
        switch (col->col_type) {
            case MDB_BYTE:
                need(1);
                text = QString::number(p[0]);
                break;
            case MDB_INT:
                need(2);
                text = QString::number(littleEndian(p, 2));
                break;
            case MDB_LONGINT:
            case MDB_COMPLEX:
                need(4);
                text = QString::number(littleEndian(p, 4));
                break;
            case MDB_MONEY:
                need(8);
                text = jet::currencyText(littleEndian(p, 8));
                break;
            case MDB_FLOAT:
                need(4);
                text = jet::singleText(singleAt(p));
                break;
            case MDB_DOUBLE:
                need(8);
                text = jet::doubleText(doubleAt(p));
                break;
            case MDB_DATETIME:
                need(8);
                text = jet::dateText(doubleAt(p));
                break;
            case MDB_NUMERIC:
                need(17);
                text = jet::decimalText({p, 17}, col->col_scale);
                break;
            case MDB_REPID:
                need(16);
                text = jet::guidText({p, 16});
                break;
            case MDB_TEXT:
            case MDB_MEMO:
                text = textValue(col, p, size);
                break;
            case MDB_OLE:
                text = oleValue(col);
                break;
            default:  // MDB_BINARY and anything newer: keep the bytes
                text = jet::hexText({p, static_cast<size_t>(size)});
                break;
        }
        return text.isEmpty() ? QString() : text;
    }

private:
    [[noreturn]] void damaged() { fail(JetFailure::TableDamaged, {}, m_table); }

    QString textValue(MdbColumn* col, const unsigned char* p, int size) {
        int64_t stored = size;
        if (col->col_type == MDB_MEMO && size >= MDB_MEMO_OVERHEAD) {
            // A memo's text lies elsewhere; its length is in the first four bytes.
            const int64_t length = littleEndian(p, 4) & 0x3FFFFFFF;
            if (length > m_fileSize) {
                damaged();
            }
            stored = std::max(stored, length);
        }
        // libmdb converts into a buffer of the handle's bind size and silently cuts off
        // what does not fit; a stored byte never needs more than three bytes of UTF-8.
        const size_t oldBindSize = m_mdb->bind_size;
        mdb_set_bind_size(m_mdb, static_cast<size_t>(stored) * 3 + 16);
        char* converted =
            mdb_col_to_string(m_mdb, m_mdb->pg_buf, col->cur_value_start, col->col_type, size);
        mdb_set_bind_size(m_mdb, oldBindSize);
        if (!converted) {
            return QString();
        }
        QString text = fromLibmdb(converted);
        g_free(converted);
        return text;
    }

    QString oleValue(MdbColumn* col) {
        size_t size = 0;
        void* data = mdb_ole_read_full(m_mdb, col, &size);
        if (!data) {
            damaged();
        }
        QString text = jet::hexText({static_cast<const unsigned char*>(data), size});
        free(data);
        return text;
    }

    MdbHandle* m_mdb;
    MdbTableDef* m_def;
    QString m_table;
    int64_t m_fileSize;
    std::vector<std::vector<char>> m_buffers;
};

struct ChosenTable {
    QString name;
    TablePtr def;
};

void readTables(QByteArrayView bytes, const Io& io, JetFrameWriter& out) {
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
    QStringList names;
    std::vector<MdbCatalogEntry*> entries;
    for (guint i = 0; i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) {
            names << fromLibmdb(entry->object_name);
            entries.push_back(entry);
        }
    }
    out.catalog(names);
    io.send(out.bytes());

    const std::optional<QList<int>> chosen = io.choose(names);
    if (!chosen) {
        return;  // the program that asked has gone
    }
    std::vector<ChosenTable> tables;
    for (int index : *chosen) {
        if (index < 0 || index >= names.size()) {
            return;  // not an answer the program gives
        }
        const QString& name = names[index];
        TablePtr def(mdb_read_table(entries[static_cast<size_t>(index)]));
        if (!def || !mdb_read_columns(def.get())) {
            checkWarnings(io, name);
            fail(JetFailure::TableDamaged, {}, name);
        }
        checkWarnings(io, name);
        QStringList fields;
        for (guint c = 0; c < def->num_cols; ++c) {
            fields << fromLibmdb(static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c))->name);
        }
        out.table(name, def->num_rows, fields);
        tables.push_back({name, std::move(def)});
    }
    io.send(out.bytes());

    QStringList values;
    for (ChosenTable& table : tables) {
        if (table.def->num_cols == 0) {
            continue;  // the program says so; it asks for no rows
        }
        RowReader reader(mdb.get(), table.def.get(), table.name, bytes.size());
        mdb_rewind_table(table.def.get());
        uint64_t rows = 0;
        while (mdb_fetch_row(table.def.get())) {
            values.clear();
            for (guint c = 0; c < table.def->num_cols; ++c) {
                values << reader.value(c);
            }
            checkWarnings(io, table.name);
            out.row(values);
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

int readJet(QByteArrayView bytes, const Io& io) {
    JetFrameWriter out;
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

std::optional<QByteArray> readWholeFile(const char* path, JetFrameWriter& out) {
    const auto failed = [&](JetFailure failure, const QString& detail = {}) {
        out.failure(failure, detail);
        return std::nullopt;
    };
    const auto reason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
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
        return failed(JetFailure::OpenFailed, QStringLiteral("it is not a file"));
    }
    QByteArray bytes;
    try {
        bytes.resize(static_cast<qsizetype>(before.st_size));
    } catch (const std::bad_alloc&) {
        return failed(JetFailure::ReadFailed, QStringLiteral("it is too large to read"));
    }
    // The pages the file goes into, made in one call rather than one fault each; where the
    // system cannot, the reads make them.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<uintptr_t>(bytes.data()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(bytes.data()) + bytes.size()) & ~(page - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
    constexpr qsizetype Chunk = 1024 * 1024;
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            read(fd, bytes.data() + got, static_cast<size_t>(std::min(Chunk, bytes.size() - got)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failed(JetFailure::ReadFailed, reason());
        }
        if (n == 0) {
            return failed(JetFailure::Changed);  // shorter than it was a moment ago
        }
        got += n;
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
