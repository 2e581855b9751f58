#include "database/MdbImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <memory>

#include "database/JetValue.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"
#include "platform/Cp1252.h"
#include "platform/FileError.h"

// mdbtools.h includes these inside its extern "C" block, where glib's C++ templates do not
// compile; having them included first makes those inclusions no-ops.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

namespace wendle {
namespace {

struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using HandlePtr = std::unique_ptr<MdbHandle, HandleCloser>;
using TablePtr = std::unique_ptr<MdbTableDef, TableFreer>;

constexpr int64_t ProgressEvery = 256;  // rows between progress calls

QString shown(const QString& file) { return quotedPath(file); }

[[noreturn]] void fail(const QString& message) { throw MdbImportError(message); }

// "A", "A" or "B", "A", "B" or "C"
QString quotedList(const QStringList& names, const QString& lastJoin) {
    QStringList quoted;
    for (const QString& name : names) {
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    }
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + lastJoin + last;
}

QString damaged(const QString& file) {
    return QStringLiteral("'%1' is damaged and cannot be read.").arg(shown(file));
}

// libmdb converts text to UTF-8 with iconv; bytes that are not UTF-8 can only have come
// through unconverted, in the file's own code page.
QString fromLibmdb(const char* text, size_t size) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(QByteArrayView(text, static_cast<qsizetype>(size)));
    if (decoder.hasError()) {
        return fromCp1252(std::string_view(text, size));
    }
    return decoded;
}

QString fromLibmdb(const char* text) { return fromLibmdb(text, std::strlen(text)); }

// Checks the header before libmdb sees the file: libmdb reports nothing useful for a file
// that is not a Jet database, and loops without end on one that stops inside a page.
// Returns the file's size.
int64_t checkJetFile(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists()) {
        fail(QStringLiteral("Cannot open '%1': the file does not exist.").arg(shown(file)));
    }
    if (!info.isFile()) {
        fail(QStringLiteral("Cannot open '%1': it is not a file.").arg(shown(file)));
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot read '%1': %2.").arg(shown(file), f.errorString()));
    }
    const QByteArray head = f.read(0x20);
    if (head.size() < 0x15 || !head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) ||
        (head.mid(4, 16) != QByteArray("Standard Jet DB\0", 16) &&
         head.mid(4, 16) != QByteArray("Standard ACE DB\0", 16))) {
        fail(QStringLiteral("'%1' is not a Jet (Access .mdb) database.").arg(shown(file)));
    }
    const int version = static_cast<unsigned char>(head.at(0x14));
    if (version > MDB_VER_ACCDB_2019) {
        fail(QStringLiteral("'%1' is a Jet database of a version that cannot be read.")
                 .arg(shown(file)));
    }
    const int64_t pageSize = version == MDB_VER_JET3 ? 2048 : 4096;
    const int64_t size = f.size();
    if (size < 2 * pageSize || size % pageSize != 0) {
        fail(QStringLiteral("'%1' is incomplete or damaged: it does not end on a whole page.")
                 .arg(shown(file)));
    }
    return size;
}

// One table of the Jet file chosen for the copy.
struct SourceTable {
    QString name;  // in our database
    QString jetName;
    TablePtr def;
    QStringList fields;
};

QString ourName(const QString& jetName) {
    for (const QString& known : defaultMdbTables()) {
        if (jetName.compare(known, Qt::CaseInsensitive) == 0) {
            return known;
        }
    }
    return jetName;
}

std::vector<SourceTable> chooseTables(MdbHandle* mdb, const QString& file,
                                      const QStringList& named) {
    GPtrArray* catalog = mdb_read_catalog(mdb, MDB_TABLE);
    if (!catalog) {
        fail(damaged(file));
    }
    std::vector<std::pair<QString, MdbCatalogEntry*>> present;
    for (guint i = 0; i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) {
            present.emplace_back(fromLibmdb(entry->object_name), entry);
        }
    }
    const auto find = [&](const QString& name) -> const std::pair<QString, MdbCatalogEntry*>* {
        for (const auto& p : present) {
            if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
                return &p;
            }
        }
        return nullptr;
    };

    std::vector<const std::pair<QString, MdbCatalogEntry*>*> chosen;
    QStringList missing;
    for (const QString& name : named.isEmpty() ? defaultMdbTables() : named) {
        const auto* found = find(name);
        if (!found) {
            missing << name;
        } else if (std::find(chosen.begin(), chosen.end(), found) == chosen.end()) {
            chosen.push_back(found);
        }
    }
    if (named.isEmpty() && chosen.empty()) {
        fail(QStringLiteral("'%1' holds none of the tables %2.")
                 .arg(shown(file), quotedList(defaultMdbTables(), QStringLiteral(" and "))));
    }
    if (!named.isEmpty() && !missing.isEmpty()) {
        fail(QStringLiteral("'%1' has no table named %2.")
                 .arg(shown(file), quotedList(missing, QStringLiteral(" or "))));
    }

    std::vector<SourceTable> tables;
    for (const auto* p : chosen) {
        SourceTable t{ourName(p->first), p->first, TablePtr(mdb_read_table(p->second)), {}};
        if (!t.def || !mdb_read_columns(t.def.get())) {
            fail(QStringLiteral("Table \"%1\" in '%2' cannot be read; the file is damaged.")
                     .arg(t.jetName, shown(file)));
        }
        for (guint c = 0; c < t.def->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t.def->columns, c));
            t.fields << fromLibmdb(col->name);
        }
        if (t.fields.isEmpty()) {
            fail(QStringLiteral("Table \"%1\" in '%2' has no fields.").arg(t.jetName, shown(file)));
        }
        tables.push_back(std::move(t));
    }
    return tables;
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
    RowReader(MdbHandle* mdb, MdbTableDef* def, const QString& file, int64_t fileSize)
        : m_mdb(mdb), m_def(def), m_file(file), m_fileSize(fileSize), m_buffers(def->num_cols) {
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
            fail(damaged(m_file));
        }
        const unsigned char* p = m_mdb->pg_buf + start;
        const auto need = [&](int bytes) {
            if (size < bytes) {
                fail(damaged(m_file));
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
    QString textValue(MdbColumn* col, const unsigned char* p, int size) {
        int64_t stored = size;
        if (col->col_type == MDB_MEMO && size >= MDB_MEMO_OVERHEAD) {
            // A memo's text lies elsewhere; its length is in the first four bytes.
            const int64_t length = littleEndian(p, 4) & 0x3FFFFFFF;
            if (length > m_fileSize) {
                fail(damaged(m_file));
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
            fail(damaged(m_file));
        }
        QString text = jet::hexText({static_cast<const unsigned char*>(data), size});
        free(data);
        return text;
    }

    MdbHandle* m_mdb;
    MdbTableDef* m_def;
    QString m_file;
    int64_t m_fileSize;
    std::vector<std::vector<char>> m_buffers;
};

}  // namespace

QStringList defaultMdbTables() {
    return {table::FullOut, table::OldFullOut, table::Loadpatch, table::Firmware};
}

namespace {

MdbImportResult copyTables(PatchDatabase& database, const QString& file, const QStringList& tables,
                           const std::function<bool(const MdbProgress&)>& progress) {
    const int64_t fileSize = checkJetFile(file);
    HandlePtr mdb(mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS));
    if (!mdb) {
        fail(damaged(file));
    }
    std::vector<SourceTable> sources = chooseTables(mdb.get(), file, tables);

    MdbProgress state;
    for (const SourceTable& t : sources) {
        state.rowsTotal += t.def->num_rows;
    }
    const auto report = [&] { return !progress || progress(state); };

    MdbImportResult result;
    Database& db = database.db();
    Transaction transaction(db);
    for (SourceTable& source : sources) {
        state.table = source.name;
        if (!report()) {
            return MdbImportResult{{}, true};
        }
        recreateTable(db, source.name, source.fields);
        TableWriter writer(db, source.name, source.fields);

        RowReader reader(mdb.get(), source.def.get(), file, fileSize);
        mdb_rewind_table(source.def.get());
        int64_t rows = 0;
        QStringList values;
        while (mdb_fetch_row(source.def.get())) {
            values.clear();
            for (guint c = 0; c < source.def->num_cols; ++c) {
                values << reader.value(c);
            }
            writer.write(values);
            ++rows;
            ++state.rowsCopied;
            state.rowsTotal = std::max(state.rowsTotal, state.rowsCopied);
            if (state.rowsCopied % ProgressEvery == 0 && !report()) {
                return MdbImportResult{{}, true};
            }
        }
        // libmdb ends a table quietly at a page it cannot read; the count in the table's
        // definition tells a complete copy from a cut-off one.
        if (rows < static_cast<int64_t>(source.def->num_rows)) {
            fail(QStringLiteral("Only %1 of the %2 rows of table \"%3\" in '%4' could be read; "
                                "the file is damaged.")
                     .arg(QString::number(rows), QString::number(source.def->num_rows),
                          source.jetName, shown(file)));
        }
        result.tables.emplace_back(source.name, rows);
    }
    state.rowsTotal = state.rowsCopied;
    if (!report()) {
        return MdbImportResult{{}, true};
    }
    transaction.commit();
    return result;
}

}  // namespace

MdbImportResult importMdb(PatchDatabase& database, const QString& file, const QStringList& tables,
                          const std::function<bool(const MdbProgress&)>& progress) {
    try {
        return copyTables(database, file, tables, progress);
    } catch (const DbError& e) {
        // The transaction has been rolled back by now: no table was replaced.
        fail(QStringLiteral("The import into '%1' did not happen: %2.")
                 .arg(shown(database.path()), writeFailureReason(e, database.path())));
    }
}

}  // namespace wendle
