// Inside the database module only: the connection and a prepared statement that is finalised
// on every path. Values always go in as bound parameters, never as SQL text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lumen::store::db {

// The open connection, or nullptr when the database is not available.
sqlite3* Connection();

class Statement {
public:
    // Prepares `sql` on `db` (nothing when `db` is null); ok() tells whether that worked.
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }

    // Parameters count from 1. Text is copied by SQLite (transient).
    void Bind(int index, std::string_view text);
    void Bind(int index, int value);
    void Bind(int index, std::int64_t value);
    void Bind(int index, double value);

    template <class... Args>
    void BindAll(const Args&... args) {
        int index = 1;
        (Bind(index++, args), ...);
    }

    // SQLite's result code; a statement whose parameters could not be bound never runs.
    int Step();
    // Ready for another run with new parameters.
    void Reset();

    int ColumnInt(int column) const;
    std::int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;

    // The row's columns, from the first, into `out...`, each read as its type asks (int, bool,
    // std::int64_t, double, std::string).
    template <class... Out>
    void ReadColumns(Out&... out) const {
        int column = 0;
        (ReadColumn(column++, out), ...);
    }

private:
    void ReadColumn(int column, int& out) const { out = ColumnInt(column); }
    void ReadColumn(int column, bool& out) const { out = ColumnInt(column) != 0; }
    void ReadColumn(int column, std::int64_t& out) const { out = ColumnInt64(column); }
    void ReadColumn(int column, double& out) const { out = ColumnDouble(column); }
    void ReadColumn(int column, std::string& out) const { out = ColumnText(column); }

    sqlite3_stmt* stmt_ = nullptr;
    bool bind_failed_ = false;
};

// Runs a statement with the given parameters; true when the step reports completion (a
// statement that matches no row also completes).
template <class... Args>
bool RunToDone(const char* sql, const Args&... args) {
    Statement statement(Connection(), sql);
    if (!statement.ok()) return false;
    statement.BindAll(args...);
    return statement.Step() == SQLITE_DONE;
}

// Runs an INSERT; the new row id, or -1 on failure.
template <class... Args>
int InsertRow(const char* sql, const Args&... args) {
    sqlite3* db = Connection();
    Statement statement(db, sql);
    if (!statement.ok()) return -1;
    statement.BindAll(args...);
    if (statement.Step() != SQLITE_DONE) return -1;
    return static_cast<int>(sqlite3_last_insert_rowid(db));
}

// Runs a query with the given parameters and turns each row into a record with `read` (called
// with the statement on that row). Empty when the query cannot be prepared.
template <class Read, class... Args>
auto ListRows(const char* sql, const Read& read, const Args&... args)
    -> std::vector<std::invoke_result_t<const Read&, const Statement&>> {
    std::vector<std::invoke_result_t<const Read&, const Statement&>> rows;
    Statement statement(Connection(), sql);
    if (!statement.ok()) return rows;
    statement.BindAll(args...);
    while (statement.Step() == SQLITE_ROW) rows.push_back(read(statement));
    return rows;
}

// A write transaction around several statements; EndTransaction commits (rolling back when
// the commit fails) if BeginTransaction succeeded.
bool BeginTransaction();
void EndTransaction(bool began);

// Writes 1, 2, 3 ... into the sort order of the rows of `list` with `sql` (parameters: order,
// id), in one transaction so an interrupted run leaves the old order whole. True once the
// statement was prepared; the single steps are not checked.
template <class Record>
bool StoreOrder(const char* sql, const std::vector<Record>& list) {
    Statement statement(Connection(), sql);
    if (!statement.ok()) return false;
    const bool began = BeginTransaction();
    int order = 1;
    for (const Record& record : list) {
        statement.Reset();
        statement.BindAll(order++, record.id);
        statement.Step();
    }
    statement.Reset();  // releases its read of the table before the commit
    EndTransaction(began);
    return true;
}

}  // namespace lumen::store::db
