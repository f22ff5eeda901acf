#pragma once
#include <cstdint>
#include <string>

#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// Error type of the database layer; callers may catch it around an open.
// No operation of the layer throws it.
class CADOException {
 public:
  CADOException(long code = 0, const std::string& description = "") : m_lErrCode(code), m_strErrString(description) {}
  long m_lErrCode;
  std::string m_strErrString;
};

// One connection to a parameter database file.
//
// The connection string keeps the provider form the program always used
// ("Provider=...;Data Source=<file>;Jet OLEDB:Database Password=<pw>;");
// the file is an SQLite database. The password travels with the string but
// SQLite files carry none, so it is accepted and not checked. It never
// appears in an error text.
class CADODataBase {
 public:
  CADODataBase();
  virtual ~CADODataBase();
  CADODataBase(const CADODataBase&) = delete;
  CADODataBase& operator=(const CADODataBase&) = delete;

  // Closes an open connection, keeps a non-empty string, opens. A missing
  // file fails (nothing is created).
  bool Open(const std::string& connection = "", const std::string& user = "", const std::string& password = "");
  void Close();
  bool IsOpen() const { return m_db != nullptr; }

  void SetConnectionTimeout(long seconds) { m_nConnectionTimeout = seconds; }
  long GetConnectionTimeout() const { return m_nConnectionTimeout; }
  uint32_t GetLastError() const { return m_dwLastError; }
  const std::string& GetLastErrorString() const { return m_strLastError; }

  // The SQLite handle, for the recordsets of this connection.
  sqlite3* Handle() const { return m_db; }
  // A prepared statement for the text, reused while the connection stays
  // open (the loaders run the same option query once per parameter). The
  // caller resets it after use. Null with SQLite's result in rc on failure.
  sqlite3_stmt* CachedStatement(const std::string& sql, int* rc, const char** tail);

  // Value of one key of a connection string (keys compare ignoring case).
  static std::string ConnectionValue(const std::string& connection, const std::string& key);

 private:
  void SetError(uint32_t code, const std::string& meaning, const std::string& description);

  sqlite3* m_db = nullptr;
  struct Cached {
    sqlite3_stmt* stmt;
    std::string tail;
  };
  std::unordered_map<std::string, Cached> m_statements;
  std::string m_strConnection;
  long m_nConnectionTimeout = 0;
  uint32_t m_dwLastError = 0;
  std::string m_strLastError;
};
