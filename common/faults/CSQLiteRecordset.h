#pragma once
#include "CAbstractRecordset.h"

struct sqlite3_stmt;

// A prepared SQLite statement. Texts are UTF-8 both in the program and in
// SQLite, so they pass unchanged.
class CSQLiteRecordset : public CAbstractRecordset {
 public:
  CSQLiteRecordset() = default;
  ~CSQLiteRecordset() override;
  CSQLiteRecordset(const CSQLiteRecordset&) = delete;
  CSQLiteRecordset& operator=(const CSQLiteRecordset&) = delete;

  void GetBlob(int column, std::vector<unsigned char>& data) override;
  void GetBlob(std::string_view column, std::vector<unsigned char>& data) override;
  bool IsNull(int column) override;
  std::string GetString(int column) override;
  std::string GetString(std::string_view column) override;
  int GetInt(int column) override;
  int GetInt(std::string_view column) override;
  double GetDouble(int column) override;
  double GetDouble(std::string_view column) override;
  bool IsInteger(int column) override;
  bool IsFloat(int column) override;
  bool IsText(int column) override;
  int GetColumnCount() override;
  std::string GetColumnName(int column) override;
  int GetColumnIndex(std::string_view name) override;
  bool Step() override;
  int Close() override;
  bool IsOpen() override;

  // The statement handle (null when closed); the database binds through it.
  sqlite3_stmt* Statement() const { return m_stmt; }
  // Takes over a prepared statement, finalizing any held before.
  void Attach(sqlite3_stmt* stmt);

 private:
  bool HasColumn(int column);
  sqlite3_stmt* m_stmt = nullptr;
};
