#include "CSQLiteDatabase.h"

#include <sqlite3.h>

#include <string>

namespace {

const char kClosed[] = "The recordset is closed";
const char kNotConnected[] = "Not connected to the database";

std::string WrongIndex(int index) {
  return "Wrong parameter index: (" + std::to_string(index) + ")";
}

sqlite3_stmt* StatementOf(CAbstractRecordset* recordset) {
  auto* rs = dynamic_cast<CSQLiteRecordset*>(recordset);
  return rs ? rs->Statement() : nullptr;
}

// The characters SQLite accepts in front of a parameter name.
bool IsParameterPrefix(char c) { return c == '?' || c == ':' || c == '@' || c == '$'; }

}  // namespace

CSQLiteDatabase::~CSQLiteDatabase() { Close(); }

std::string CSQLiteDatabase::Message() const {
  return m_db ? sqlite3_errmsg(m_db) : kNotConnected;
}

bool CSQLiteDatabase::GetParameterCount(CAbstractRecordset* recordset, int& count, std::string& error) {
  count = 0;
  sqlite3_stmt* stmt = StatementOf(recordset);
  if (!stmt) {
    error = "The recordset is not prepared";
    return false;
  }
  count = sqlite3_bind_parameter_count(stmt);
  return true;
}

bool CSQLiteDatabase::GetParameterName(CAbstractRecordset* recordset, int index, std::string& name,
                                       std::string& error) {
  name.clear();
  sqlite3_stmt* stmt = StatementOf(recordset);
  if (!stmt) {
    error = kClosed;
    return false;
  }
  if (index < 0 || index >= sqlite3_bind_parameter_count(stmt)) {
    error = WrongIndex(index);
    return false;
  }
  const char* raw = sqlite3_bind_parameter_name(stmt, index + 1);
  name = raw ? raw : "";
  if (name.size() > 1 && IsParameterPrefix(name[0])) name.erase(0, 1);
  return true;
}

bool CSQLiteDatabase::GetParameterIndex(CAbstractRecordset* recordset, std::string_view name, int& index,
                                        std::string& error) {
  index = -1;
  if (name.empty()) {
    error = "Cannot find the index of the unnamed parameter when searching by name";
    return false;
  }
  sqlite3_stmt* stmt = StatementOf(recordset);
  if (!stmt) {
    error = kClosed;
    return false;
  }
  std::string n(name);
  int found = sqlite3_bind_parameter_index(stmt, n.c_str());
  // A name given without its prefix, as GetParameterName returns it.
  for (const char* prefix : {":", "@", "$", "?"}) {
    if (found != 0 || IsParameterPrefix(n[0])) break;
    found = sqlite3_bind_parameter_index(stmt, (prefix + n).c_str());
  }
  if (found == 0) {
    error = "Cannot find the parameter " + n;
    return false;
  }
  index = found - 1;
  return true;
}

sqlite3_stmt* CSQLiteDatabase::BindTarget(CAbstractRecordset* recordset, int index, std::string& error) {
  sqlite3_stmt* stmt = StatementOf(recordset);
  if (!stmt) {
    error = kClosed;
    return nullptr;
  }
  if (index < 0) {
    error = WrongIndex(index);
    return nullptr;
  }
  return stmt;
}

bool CSQLiteDatabase::BindResult(int rc, std::string& error) {
  if (rc == SQLITE_OK) return true;
  error = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
  return false;
}

bool CSQLiteDatabase::BindDouble(CAbstractRecordset* recordset, int index, double value, std::string& error) {
  sqlite3_stmt* stmt = BindTarget(recordset, index, error);
  return stmt && BindResult(sqlite3_bind_double(stmt, index + 1, value), error);
}

bool CSQLiteDatabase::BindText(CAbstractRecordset* recordset, int index, std::string_view text,
                               std::string& error) {
  sqlite3_stmt* stmt = BindTarget(recordset, index, error);
  return stmt && BindResult(sqlite3_bind_text64(stmt, index + 1, text.data(), text.size(),
                                                SQLITE_TRANSIENT, SQLITE_UTF8),
                            error);
}

bool CSQLiteDatabase::BindInt64(CAbstractRecordset* recordset, int index, int64_t value, std::string& error) {
  sqlite3_stmt* stmt = BindTarget(recordset, index, error);
  return stmt && BindResult(sqlite3_bind_int64(stmt, index + 1, value), error);
}

bool CSQLiteDatabase::BindInt(CAbstractRecordset* recordset, int index, int value, std::string& error) {
  sqlite3_stmt* stmt = BindTarget(recordset, index, error);
  return stmt && BindResult(sqlite3_bind_int(stmt, index + 1, value), error);
}

bool CSQLiteDatabase::Query(std::string_view sql, std::string& error,
                            std::unique_ptr<CAbstractRecordset>& recordset) {
  recordset.reset();
  if (!m_db) {
    error = kNotConnected;
    return false;
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK || !stmt) {
    // An empty statement prepares to null without an error.
    error = rc != SQLITE_OK ? Message() : "The statement is empty";
    sqlite3_finalize(stmt);
    return false;
  }
  auto rs = std::make_unique<CSQLiteRecordset>();
  rs->Attach(stmt);
  recordset = std::move(rs);
  return true;
}

bool CSQLiteDatabase::Reset(CAbstractRecordset* recordset, std::string& error) {
  sqlite3_stmt* stmt = StatementOf(recordset);
  if (!stmt) {
    error = "The recordset is not open";
    return false;
  }
  if (sqlite3_reset(stmt) != SQLITE_OK) {
    error = Message();
    return false;
  }
  return true;
}

bool CSQLiteDatabase::ExecuteBlob(std::string_view sql, const void* data, int length, std::string& error) {
  std::unique_ptr<CAbstractRecordset> rs;
  if (!Query(sql, error, rs)) return false;
  sqlite3_stmt* stmt = StatementOf(rs.get());
  if (sqlite3_bind_blob(stmt, 1, data, length, SQLITE_STATIC) != SQLITE_OK) {
    error = Message();
    return false;
  }
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    error = Message();
    return false;
  }
  return true;
}

bool CSQLiteDatabase::Execute(std::string_view sql, std::string& error) {
  if (!m_db) {
    error = kNotConnected;
    return false;
  }
  char* message = nullptr;
  std::string text(sql);
  int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    error = message ? message : Message();
    sqlite3_free(message);
    return false;
  }
  return true;
}

bool CSQLiteDatabase::Close() {
  if (m_db) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
  m_inTransaction = false;
  return true;
}

bool CSQLiteDatabase::IsOpen() { return m_db != nullptr; }

bool CSQLiteDatabase::Open(const std::string& path, const std::string&, const std::string&, std::string& error) {
  Close();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    if (db) sqlite3_close_v2(db);
    error = "Failed to open database";
    return false;
  }
  m_db = db;
  return true;
}

bool CSQLiteDatabase::BeginTransaction(std::string& error) {
  if (!m_db) {
    error = kNotConnected;
    return false;
  }
  m_inTransaction = Execute("begin transaction;", error);
  return m_inTransaction;
}

bool CSQLiteDatabase::Commit(std::string& error) { return FinishTransaction("commit;", error); }

bool CSQLiteDatabase::Rollback(std::string& error) { return FinishTransaction("rollback;", error); }

bool CSQLiteDatabase::FinishTransaction(const char* sql, std::string& error) {
  if (!m_db) {
    error = kNotConnected;
    return false;
  }
  if (!m_inTransaction) {
    error = "No transaction started";
    return false;
  }
  if (!Execute(sql, error)) return false;
  m_inTransaction = false;
  return true;
}

bool CSQLiteDatabase::BeginTransactionUnchecked(std::string& error) {
  bool ok = Execute("begin transaction;", error);
  if (ok) m_inTransaction = true;
  return ok;
}

bool CSQLiteDatabase::EndTransaction(bool commit, std::string& error) {
  return commit ? Commit(error) : Rollback(error);
}
