#pragma once
#include <string>
#include <string_view>
#include <vector>

// One prepared statement and the row it stands on. Column indexes are
// 0-based; the by-name forms look the column up with GetColumnIndex first.
// A closed recordset, or a column that does not exist, reads as NULL:
// empty text, 0, no bytes.
class CAbstractRecordset {
 public:
  virtual ~CAbstractRecordset() = default;

  // The column's bytes (empty when the length is 0).
  virtual void GetBlob(int column, std::vector<unsigned char>& data) = 0;
  virtual void GetBlob(std::string_view column, std::vector<unsigned char>& data) = 0;
  virtual bool IsNull(int column) = 0;
  virtual std::string GetString(int column) = 0;
  virtual std::string GetString(std::string_view column) = 0;
  virtual int GetInt(int column) = 0;
  virtual int GetInt(std::string_view column) = 0;
  virtual double GetDouble(int column) = 0;
  virtual double GetDouble(std::string_view column) = 0;
  virtual bool IsInteger(int column) = 0;
  virtual bool IsFloat(int column) = 0;
  // Text or blob.
  virtual bool IsText(int column) = 0;
  virtual int GetColumnCount() = 0;
  virtual std::string GetColumnName(int column) = 0;
  // The first column whose name equals `name` ignoring letter case; -1 when none.
  virtual int GetColumnIndex(std::string_view name) = 0;
  // Advances to the next row: true while a row is available, false at the
  // end or on an error.
  virtual bool Step() = 0;
  // Finalizes the statement; the engine's result of that (0 on success), 0
  // when already closed.
  virtual int Close() = 0;
  virtual bool IsOpen() = 0;
};
