#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CADODataBase;

// Column types as the database layer reports them.
enum ADODataType : int16_t {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adDate = 7,
  adBoolean = 11,
  adDecimal = 14,
  adUnsignedTinyInt = 17,
  adUnsignedInt = 19,
  adBigInt = 20,
  adVarWChar = 202,
  adLongVarBinary = 205,
};

// Column description filled by CADORecordset::GetFieldInfo.
struct CADOFieldInfo {
  char m_strName[30] = {};
  int16_t m_nType = 0;
  int32_t m_lDefinedSize = 0;
  int32_t m_lAttributes = 0;
  int32_t m_lSize = 0;
};

// One query or statement on a CADODataBase connection.
//
// A query's rows are fetched when it opens (a client-side static cursor),
// so counting, moving and reading never touch the file again. Copies share
// the cursor with their source.
class CADORecordset {
 public:
  enum { openUnknown = 0, openQuery = 1, openTable = 2, openStoredProc = 3 };

  CADORecordset();
  explicit CADORecordset(CADODataBase* db);
  CADORecordset(const CADORecordset& other);
  CADORecordset& operator=(const CADORecordset& other);
  virtual ~CADORecordset();

  // Runs the SQL text. Queries leave an open recordset on their rows;
  // statements without rows (ALTER, UPDATE, INSERT, DELETE) leave it closed.
  // params are bound in order to the '?' placeholders of the text.
  bool Open(const std::string& sql = "", CADODataBase* db = nullptr, int option = openUnknown);
  bool Open(const std::string& sql, CADODataBase* db, int option, const std::vector<std::string>& params);
  void Close();
  bool IsOpen() const;

  long GetRecordCount();
  long GetFieldCount() const;
  bool GetFieldInfo(int index, CADOFieldInfo* info) const;

  void MoveFirst();
  void MoveNext();
  bool IsEOF() const;

  bool GetFieldValue(const std::string& name, double& value);
  bool GetFieldValue(const std::string& name, long& value);
  bool GetFieldValue(const std::string& name, int& value);
  bool GetFieldValue(const std::string& name, std::string& value, const std::string& dateFormat = "");
  // The same by column index, resolved once per query with GetFieldIndex
  // (-1 for no such column).
  int GetFieldIndex(const std::string& name) const;
  bool GetFieldValue(int index, double& value);
  bool GetFieldValue(int index, long& value);
  bool GetFieldValue(int index, int& value);
  bool GetFieldValue(int index, std::string& value, const std::string& dateFormat = "");
  // True when the column is null in the current row (false for no column).
  bool IsFieldNull(const std::string& name) const;

  const std::string& GetQuery() const { return m_strQuery; }
  uint32_t GetLastError() const { return m_dwLastError; }
  const std::string& GetLastErrorString() const { return m_strLastError; }

  // A statement counts as a select when its first seven characters (after
  // leading blanks) are "select " in any letter case and option is 0.
  static bool IsSelectStatement(const std::string& sql, int option);

  struct Cursor;

 private:
  bool Fail(uint32_t code, const std::string& meaning, const std::string& description);
  int ColumnIndex(const std::string& name) const;
  int ColumnIndexOrFail(const std::string& name);
  const void* CurrentCell(int index, int* column);

  std::shared_ptr<Cursor> m_cursor;  // null while closed
  CADODataBase* m_pConnection = nullptr;
  std::string m_strQuery;
  int m_nEditStatus = 0;
  uint32_t m_dwLastError = 0;
  std::string m_strLastError;
};
