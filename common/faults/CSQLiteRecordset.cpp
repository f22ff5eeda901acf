#include "CSQLiteRecordset.h"

#include <sqlite3.h>

CSQLiteRecordset::~CSQLiteRecordset() { Close(); }

void CSQLiteRecordset::Attach(sqlite3_stmt* stmt) {
  Close();
  m_stmt = stmt;
}

bool CSQLiteRecordset::HasColumn(int column) {
  return m_stmt && column >= 0 && column < sqlite3_column_count(m_stmt);
}

void CSQLiteRecordset::GetBlob(int column, std::vector<unsigned char>& data) {
  data.clear();
  if (!HasColumn(column)) return;
  const void* p = sqlite3_column_blob(m_stmt, column);
  int n = sqlite3_column_bytes(m_stmt, column);
  if (p && n > 0) {
    const auto* b = static_cast<const unsigned char*>(p);
    data.assign(b, b + n);
  }
}

void CSQLiteRecordset::GetBlob(std::string_view column, std::vector<unsigned char>& data) {
  GetBlob(GetColumnIndex(column), data);
}

bool CSQLiteRecordset::IsNull(int column) {
  return !HasColumn(column) || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::string CSQLiteRecordset::GetString(int column) {
  if (!HasColumn(column)) return {};
  const unsigned char* p = sqlite3_column_text(m_stmt, column);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::string CSQLiteRecordset::GetString(std::string_view column) {
  return GetString(GetColumnIndex(column));
}

int CSQLiteRecordset::GetInt(int column) {
  return HasColumn(column) ? sqlite3_column_int(m_stmt, column) : 0;
}

int CSQLiteRecordset::GetInt(std::string_view column) { return GetInt(GetColumnIndex(column)); }

double CSQLiteRecordset::GetDouble(int column) {
  return HasColumn(column) ? sqlite3_column_double(m_stmt, column) : 0.0;
}

double CSQLiteRecordset::GetDouble(std::string_view column) {
  return GetDouble(GetColumnIndex(column));
}

bool CSQLiteRecordset::IsInteger(int column) {
  return HasColumn(column) && sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

bool CSQLiteRecordset::IsFloat(int column) {
  return HasColumn(column) && sqlite3_column_type(m_stmt, column) == SQLITE_FLOAT;
}

bool CSQLiteRecordset::IsText(int column) {
  if (!HasColumn(column)) return false;
  int type = sqlite3_column_type(m_stmt, column);
  return type == SQLITE_TEXT || type == SQLITE_BLOB;
}

int CSQLiteRecordset::GetColumnCount() { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

std::string CSQLiteRecordset::GetColumnName(int column) {
  if (!HasColumn(column)) return {};
  const char* name = sqlite3_column_name(m_stmt, column);
  return name ? name : "";
}

int CSQLiteRecordset::GetColumnIndex(std::string_view name) {
  int count = GetColumnCount();
  for (int i = 0; i < count; ++i) {
    const char* col = sqlite3_column_name(m_stmt, i);
    if (col && name.size() == std::char_traits<char>::length(col) &&
        sqlite3_strnicmp(col, std::string(name).c_str(), static_cast<int>(name.size())) == 0)
      return i;
  }
  return -1;
}

bool CSQLiteRecordset::Step() {
  if (!m_stmt) return false;
  int rc = sqlite3_step(m_stmt);
  return rc == SQLITE_ROW || rc == SQLITE_OK;
}

int CSQLiteRecordset::Close() {
  if (!m_stmt) return 0;
  int rc = sqlite3_finalize(m_stmt);
  m_stmt = nullptr;
  return rc;
}

bool CSQLiteRecordset::IsOpen() { return m_stmt != nullptr; }
