#pragma once
#include "CAbstractDatabase.h"
#include "CSQLiteRecordset.h"

struct sqlite3;

// An SQLite connection. Values from outside (codes, names) are always bound
// to statement parameters, never pasted into SQL text. Texts are UTF-8 both
// in the program and in SQLite, so they pass unchanged.
class CSQLiteDatabase : public CAbstractDatabase {
 public:
  CSQLiteDatabase() = default;
  ~CSQLiteDatabase() override;
  CSQLiteDatabase(const CSQLiteDatabase&) = delete;
  CSQLiteDatabase& operator=(const CSQLiteDatabase&) = delete;

  bool GetParameterCount(CAbstractRecordset* recordset, int& count, std::string& error) override;
  bool GetParameterName(CAbstractRecordset* recordset, int index, std::string& name,
                        std::string& error) override;
  bool GetParameterIndex(CAbstractRecordset* recordset, std::string_view name, int& index,
                         std::string& error) override;
  bool BindDouble(CAbstractRecordset* recordset, int index, double value, std::string& error) override;
  bool BindText(CAbstractRecordset* recordset, int index, std::string_view text,
                std::string& error) override;
  bool BindInt64(CAbstractRecordset* recordset, int index, int64_t value, std::string& error) override;
  bool BindInt(CAbstractRecordset* recordset, int index, int value, std::string& error) override;
  bool Query(std::string_view sql, std::string& error,
             std::unique_ptr<CAbstractRecordset>& recordset) override;
  bool Reset(CAbstractRecordset* recordset, std::string& error) override;
  bool ExecuteBlob(std::string_view sql, const void* data, int length, std::string& error) override;
  bool Execute(std::string_view sql, std::string& error) override;
  bool Close() override;
  bool IsOpen() override;
  // Opens the file for reading and writing, creating it when missing.
  bool Open(const std::string& path, const std::string& user, const std::string& password,
            std::string& error) override;
  bool BeginTransaction(std::string& error) override;
  bool Commit(std::string& error) override;
  bool Rollback(std::string& error) override;
  bool BeginTransactionUnchecked(std::string& error) override;
  bool EndTransaction(bool commit, std::string& error) override;

 private:
  // Commits or rolls back the transaction in progress.
  bool FinishTransaction(const char* sql, std::string& error);
  // The statement of an open SQLite recordset, or null with `error` set.
  sqlite3_stmt* BindTarget(CAbstractRecordset* recordset, int index, std::string& error);
  bool BindResult(int rc, std::string& error);
  std::string Message() const;

  sqlite3* m_db = nullptr;
  bool m_inTransaction = false;
};
