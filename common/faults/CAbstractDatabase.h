#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CAbstractRecordset.h"

// A database connection. Every operation reports failure by its result and,
// where it has an `error` argument, by the reason written there; nothing
// throws. Parameter indexes are 0-based.
class CAbstractDatabase {
 public:
  virtual ~CAbstractDatabase() = default;

  virtual bool GetParameterCount(CAbstractRecordset* recordset, int& count, std::string& error) = 0;
  virtual bool GetParameterName(CAbstractRecordset* recordset, int index, std::string& name,
                                std::string& error) = 0;
  virtual bool GetParameterIndex(CAbstractRecordset* recordset, std::string_view name, int& index,
                                 std::string& error) = 0;
  virtual bool BindDouble(CAbstractRecordset* recordset, int index, double value, std::string& error) = 0;
  virtual bool BindText(CAbstractRecordset* recordset, int index, std::string_view text,
                        std::string& error) = 0;
  virtual bool BindInt64(CAbstractRecordset* recordset, int index, int64_t value, std::string& error) = 0;
  virtual bool BindInt(CAbstractRecordset* recordset, int index, int value, std::string& error) = 0;
  // Prepares `sql` into a new recordset that belongs to the caller. On
  // failure `recordset` is empty and `error` holds the engine's message.
  virtual bool Query(std::string_view sql, std::string& error,
                     std::unique_ptr<CAbstractRecordset>& recordset) = 0;
  virtual bool Reset(CAbstractRecordset* recordset, std::string& error) = 0;
  // Runs a statement with `data` bound to its first parameter.
  virtual bool ExecuteBlob(std::string_view sql, const void* data, int length, std::string& error) = 0;
  virtual bool Execute(std::string_view sql, std::string& error) = 0;
  virtual bool Close() = 0;
  virtual bool IsOpen() = 0;
  // `user` and `password` serve engines that need them.
  virtual bool Open(const std::string& path, const std::string& user, const std::string& password,
                    std::string& error) = 0;
  virtual bool BeginTransaction(std::string& error) = 0;
  virtual bool Commit(std::string& error) = 0;
  virtual bool Rollback(std::string& error) = 0;
  virtual bool BeginTransactionUnchecked(std::string& error) = 0;
  virtual bool EndTransaction(bool commit, std::string& error) = 0;
};
