#include "CADODataBase.h"

#include <sqlite3.h>

#include "CNumberText.h"

CADODataBase::CADODataBase() = default;

CADODataBase::~CADODataBase() { Close(); }

std::string CADODataBase::ConnectionValue(const std::string& connection, const std::string& key) {
  size_t pos = 0;
  while (pos <= connection.size()) {
    size_t end = connection.find(';', pos);
    if (end == std::string::npos) end = connection.size();
    std::string item = connection.substr(pos, end - pos);
    size_t eq = item.find('=');
    if (eq != std::string::npos && textutil::EqualsNoCase(textutil::Trim(item.substr(0, eq)), key))
      return textutil::Trim(item.substr(eq + 1));
    pos = end + 1;
  }
  return std::string();
}

void CADODataBase::SetError(uint32_t code, const std::string& meaning, const std::string& description) {
  m_dwLastError = code;
  m_strLastError = numtext::Format(
      "CADODataBase Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n",
      static_cast<unsigned long>(code), meaning.c_str(), "SQLite", description.c_str());
}

bool CADODataBase::Open(const std::string& connection, const std::string& user, const std::string& password) {
  Close();
  if (!connection.empty()) m_strConnection = connection;
  std::string file = ConnectionValue(m_strConnection, "Data Source");
  if (file.empty()) {
    SetError(0x80004005u, "Unspecified error", "No data source in the connection string");
    return false;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    // A file that is not a database fails here rather than at the first query.
    rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    SetError(0x80004005u, sqlite3_errstr(rc), "Could not open '" + file + "': " + msg);
    if (db) sqlite3_close(db);
    return false;
  }
  if (m_nConnectionTimeout > 0) sqlite3_busy_timeout(db, static_cast<int>(m_nConnectionTimeout * 1000));
  m_db = db;
  m_dwLastError = 0;
  m_strLastError.clear();
  return true;
}

sqlite3_stmt* CADODataBase::CachedStatement(const std::string& sql, int* rc, const char** tail) {
  auto it = m_statements.find(sql);
  if (it == m_statements.end()) {
    sqlite3_stmt* st = nullptr;
    const char* rest = nullptr;
    *rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &st, &rest);
    if (*rc != SQLITE_OK || st == nullptr) return nullptr;
    if (m_statements.size() > 64) {
      for (auto& kv : m_statements) sqlite3_finalize(kv.second.stmt);
      m_statements.clear();
    }
    it = m_statements.emplace(sql, Cached{st, rest ? rest : ""}).first;
  }
  *rc = SQLITE_OK;
  *tail = it->second.tail.c_str();
  return it->second.stmt;
}

void CADODataBase::Close() {
  for (auto& kv : m_statements) sqlite3_finalize(kv.second.stmt);
  m_statements.clear();
  if (m_db) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
}
