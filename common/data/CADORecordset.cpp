#include "CADORecordset.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <unordered_map>

#include "CADODataBase.h"
#include "CNumberText.h"
#include "StoredNumberText.h"

namespace {

constexpr uint32_t kErrFailed = 0x80004005u;       // unspecified error
constexpr uint32_t kErrCommand = 0x80040E14u;      // error in the command text
constexpr uint32_t kErrItemNotFound = 0x800A0CC1u; // no such column
constexpr uint32_t kErrNotAllowed = 0x800A0E78u;   // operation not allowed on a closed object

struct Cell {
  int storage = SQLITE_NULL;
  int64_t i = 0;
  double d = 0;
  std::string s;

  int64_t AsInt64() const {
    switch (storage) {
      case SQLITE_INTEGER: return i;
      case SQLITE_FLOAT: return d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(d);
      case SQLITE_TEXT: return storednum::Strtol(s);
      default: return 0;
    }
  }
  double AsDouble() const {
    switch (storage) {
      case SQLITE_INTEGER: return static_cast<double>(i);
      case SQLITE_FLOAT: return d;
      case SQLITE_TEXT: return storednum::Atof(s);
      default: return 0;
    }
  }
};

// Column type from the declared type, the way the parameter databases
// declare their columns; undeclared (expression) columns take the type of
// their first value.
int16_t TypeFromDeclared(const char* decl, int firstStorage) {
  if (decl && *decl) {
    std::string t = textutil::ToUpper(decl);
    auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
    if (has("BOOL") || has("BIT") || has("YESNO")) return adBoolean;
    if (has("SMALLINT") || has("SHORT")) return adSmallInt;
    if (has("TINYINT") || has("BYTE")) return adUnsignedTinyInt;
    if (has("BIGINT")) return adBigInt;
    if (has("UNSIGNED")) return adUnsignedInt;
    if (has("INT") || has("LONG") || has("COUNTER")) return adInteger;
    if (has("SINGLE")) return adSingle;
    if (has("REAL") || has("FLOA") || has("DOUB")) return adDouble;
    if (has("DEC") || has("NUMERIC") || has("CURRENCY") || has("MONEY")) return adDecimal;
    if (has("DATE") || has("TIME")) return adDate;
    if (has("BLOB") || has("BINARY")) return adLongVarBinary;
    return adVarWChar;
  }
  switch (firstStorage) {
    case SQLITE_INTEGER: return adBigInt;
    case SQLITE_FLOAT: return adDouble;
    case SQLITE_BLOB: return adLongVarBinary;
    default: return adVarWChar;
  }
}

std::string FormatDate(const std::string& stored, const std::string& format) {
  std::tm tm{};
  int y = 0, mo = 1, d = 1, h = 0, mi = 0, s = 0;
  if (std::sscanf(stored.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3 &&
      std::sscanf(stored.c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3)
    return stored;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  char buf[128];
  size_t n = std::strftime(buf, sizeof buf, format.empty() ? "%Y-%m-%d %H:%M:%S" : format.c_str(), &tm);
  return std::string(buf, n);
}

bool OnlyBlanksAndSemicolons(const char* p) {
  for (; p && *p; ++p)
    if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  return true;
}

}  // namespace

struct CADORecordset::Cursor {
  std::vector<std::string> names;
  std::vector<int16_t> types;
  std::vector<int32_t> sizes;
  // The rows' cells, row after row, in blocks of kBlockRows rows: one
  // allocation a block rather than one a row, and no block moves once filled.
  static constexpr size_t kBlockRows = 64;
  std::vector<std::vector<Cell>> blocks;
  size_t rowCount = 0;
  Cell& At(size_t r, size_t c) { return blocks[r / kBlockRows][(r % kBlockRows) * names.size() + c]; }
  const Cell& At(size_t r, size_t c) const { return blocks[r / kBlockRows][(r % kBlockRows) * names.size() + c]; }
  size_t row = 0;
};

CADORecordset::CADORecordset() = default;
CADORecordset::CADORecordset(CADODataBase* db) : m_pConnection(db) {}
CADORecordset::CADORecordset(const CADORecordset& other) { *this = other; }

CADORecordset& CADORecordset::operator=(const CADORecordset& other) {
  if (this == &other) return *this;
  m_cursor = other.m_cursor;
  m_pConnection = other.m_pConnection;
  m_strQuery = other.m_strQuery;
  m_nEditStatus = other.m_nEditStatus;
  m_dwLastError = other.m_dwLastError;
  m_strLastError = other.m_strLastError;
  return *this;
}

CADORecordset::~CADORecordset() = default;

bool CADORecordset::IsSelectStatement(const std::string& sql, int option) {
  std::string t = textutil::TrimLeft(sql);
  return option == openUnknown && t.size() >= 7 && textutil::EqualsNoCase(t.substr(0, 7), "select ");
}

bool CADORecordset::Fail(uint32_t code, const std::string& meaning, const std::string& description) {
  m_dwLastError = code;
  m_strLastError = "Query = " + m_strQuery + "\n" +
                   numtext::Format(
                       "CADORecordset Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n",
                       static_cast<unsigned long>(code), meaning.c_str(), "SQLite", description.c_str());
  return false;
}

bool CADORecordset::Open(const std::string& sql, CADODataBase* db, int option) {
  return Open(sql, db, option, {});
}

bool CADORecordset::Open(const std::string& sql, CADODataBase* db, int option,
                         const std::vector<std::string>& params) {
  Close();
  if (!sql.empty()) m_strQuery = sql;
  if (m_pConnection == nullptr) m_pConnection = db;
  m_strQuery = textutil::TrimLeft(m_strQuery);
  if (m_pConnection == nullptr || !m_pConnection->IsOpen())
    return Fail(kErrNotAllowed, "Operation is not allowed when the object is closed", "The connection is not open");

  std::string text = m_strQuery;
  switch (option) {
    case openUnknown:
    case openQuery:
      break;
    case openTable: {
      std::string quoted = "\"";
      for (char c : m_strQuery) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      text = "select * from " + quoted + "\"";
      break;
    }
    case openStoredProc:
      return Fail(kErrFailed, "Not supported", "Stored procedures are not supported by this database");
    default:
      return false;
  }

  sqlite3* h = m_pConnection->Handle();
  const char* tail = nullptr;
  int rc = SQLITE_OK;
  sqlite3_stmt* st = m_pConnection->CachedStatement(text, &rc, &tail);
  if (st == nullptr) {
    if (rc != SQLITE_OK) return Fail(kErrCommand, sqlite3_errstr(rc), sqlite3_errmsg(h));
    return Fail(kErrCommand, "Empty command", "The command text is empty");
  }
  // Leaves the cached statement ready for its next use.
  struct Reset {
    sqlite3_stmt* st;
    ~Reset() {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  } reset{st};
  if (!OnlyBlanksAndSemicolons(tail))
    return Fail(kErrCommand, "Characters found after end of SQL statement", "Only one statement may be run at a time");
  for (size_t i = 0; i < params.size(); ++i)
    sqlite3_bind_text(st, static_cast<int>(i + 1), params[i].c_str(), static_cast<int>(params[i].size()),
                      SQLITE_TRANSIENT);

  int columns = sqlite3_column_count(st);
  auto cur = std::make_shared<Cursor>();
  cur->names.resize(static_cast<size_t>(columns));
  cur->sizes.assign(static_cast<size_t>(columns), 0);
  for (int c = 0; c < columns; ++c) cur->names[static_cast<size_t>(c)] = sqlite3_column_name(st, c);
  std::vector<int> firstStorage(static_cast<size_t>(columns), SQLITE_NULL);

  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (cur->rowCount % Cursor::kBlockRows == 0) {
      cur->blocks.emplace_back();
      cur->blocks.back().reserve(Cursor::kBlockRows * static_cast<size_t>(columns));
    }
    std::vector<Cell>& block = cur->blocks.back();
    block.resize(block.size() + static_cast<size_t>(columns));
    Cell* row = block.data() + block.size() - static_cast<size_t>(columns);
    ++cur->rowCount;
    for (int c = 0; c < columns; ++c) {
      Cell& cell = row[c];
      cell.storage = sqlite3_column_type(st, c);
      switch (cell.storage) {
        case SQLITE_INTEGER: cell.i = sqlite3_column_int64(st, c); break;
        case SQLITE_FLOAT: cell.d = sqlite3_column_double(st, c); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          const void* p = cell.storage == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, c))
                                                       : sqlite3_column_blob(st, c);
          int n = sqlite3_column_bytes(st, c);
          if (p && n > 0) cell.s.assign(static_cast<const char*>(p), static_cast<size_t>(n));
          int32_t& size = cur->sizes[static_cast<size_t>(c)];
          if (n > size) size = n;
          break;
        }
        default: break;
      }
      if (firstStorage[static_cast<size_t>(c)] == SQLITE_NULL) firstStorage[static_cast<size_t>(c)] = cell.storage;
    }
  }
  if (rc != SQLITE_DONE) return Fail(kErrFailed, sqlite3_errstr(rc), sqlite3_errmsg(h));
  cur->types.resize(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c)
    cur->types[static_cast<size_t>(c)] =
        TypeFromDeclared(sqlite3_column_decltype(st, c), firstStorage[static_cast<size_t>(c)]);

  // Statements that return no columns leave the recordset closed.
  if (columns > 0) m_cursor = cur;
  m_dwLastError = 0;
  return true;
}

void CADORecordset::Close() {
  m_nEditStatus = 0;
  m_cursor.reset();
}

bool CADORecordset::IsOpen() const {
  return m_cursor != nullptr && m_pConnection != nullptr && m_pConnection->IsOpen();
}

long CADORecordset::GetRecordCount() { return m_cursor ? static_cast<long>(m_cursor->rowCount) : 0; }

long CADORecordset::GetFieldCount() const { return m_cursor ? static_cast<long>(m_cursor->names.size()) : 0; }

bool CADORecordset::GetFieldInfo(int index, CADOFieldInfo* info) const {
  if (!m_cursor || info == nullptr || index < 0 || index >= static_cast<int>(m_cursor->names.size())) return false;
  *info = CADOFieldInfo{};
  const size_t c = static_cast<size_t>(index);
  std::strncpy(info->m_strName, m_cursor->names[c].c_str(), sizeof info->m_strName - 1);
  info->m_nType = m_cursor->types[c];
  info->m_lDefinedSize = m_cursor->sizes[c];
  if (!IsEOF()) {
    const Cell& cell = m_cursor->At(m_cursor->row, c);
    switch (cell.storage) {
      case SQLITE_INTEGER: info->m_lSize = 4; break;
      case SQLITE_FLOAT: info->m_lSize = 8; break;
      case SQLITE_TEXT:
      case SQLITE_BLOB: info->m_lSize = static_cast<int32_t>(cell.s.size()); break;
      default: info->m_lSize = 0;
    }
  }
  return true;
}

void CADORecordset::MoveFirst() {
  if (m_cursor) m_cursor->row = 0;
}

void CADORecordset::MoveNext() {
  if (m_cursor && m_cursor->row < m_cursor->rowCount) ++m_cursor->row;
}

bool CADORecordset::IsEOF() const { return !m_cursor || m_cursor->row >= m_cursor->rowCount; }

// The column's index; a missing column is reported the way a read by name
// reports it (a closed recordset is reported by the read itself).
int CADORecordset::ColumnIndexOrFail(const std::string& name) {
  if (!m_cursor) return -1;
  const int c = ColumnIndex(name);
  if (c < 0)
    Fail(kErrItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.",
         "No column " + name);
  return c;
}

int CADORecordset::ColumnIndex(const std::string& name) const {
  if (!m_cursor) return -1;
  for (size_t c = 0; c < m_cursor->names.size(); ++c)
    if (textutil::EqualsNoCase(m_cursor->names[c], name)) return static_cast<int>(c);
  return -1;
}

const void* CADORecordset::CurrentCell(int c, int* column) {
  if (!m_cursor) {
    Fail(kErrNotAllowed, "Operation is not allowed when the object is closed", "The recordset is closed");
    return nullptr;
  }
  if (c < 0 || static_cast<size_t>(c) >= m_cursor->names.size()) {
    Fail(kErrItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.",
         "No column " + std::to_string(c));
    return nullptr;
  }
  if (IsEOF()) {
    Fail(kErrNotAllowed, "Either BOF or EOF is True, or the current record has been deleted.", "No current row");
    return nullptr;
  }
  *column = c;
  return &m_cursor->At(m_cursor->row, static_cast<size_t>(c));
}

int CADORecordset::GetFieldIndex(const std::string& name) const { return ColumnIndex(name); }

bool CADORecordset::IsFieldNull(const std::string& name) const {
  int c = ColumnIndex(name);
  if (c < 0 || IsEOF()) return false;
  return m_cursor->At(m_cursor->row, static_cast<size_t>(c)).storage == SQLITE_NULL;
}

bool CADORecordset::GetFieldValue(const std::string& name, double& value) {
  return GetFieldValue(ColumnIndexOrFail(name), value);
}

bool CADORecordset::GetFieldValue(int index, double& value) {
  int c = 0;
  const Cell* cell = static_cast<const Cell*>(CurrentCell(index, &c));
  if (!cell) return false;
  if (cell->storage == SQLITE_NULL) {
    value = 0;
    return true;
  }
  if (m_cursor->types[static_cast<size_t>(c)] == adBoolean) {
    value = cell->AsInt64() != 0 ? -1.0 : 0.0;
    return true;
  }
  value = cell->AsDouble();
  return true;
}

bool CADORecordset::GetFieldValue(const std::string& name, long& value) {
  return GetFieldValue(ColumnIndexOrFail(name), value);
}

bool CADORecordset::GetFieldValue(int index, long& value) {
  int c = 0;
  const Cell* cell = static_cast<const Cell*>(CurrentCell(index, &c));
  if (!cell) return false;
  if (cell->storage == SQLITE_NULL) {
    value = 0;
    return true;
  }
  if (m_cursor->types[static_cast<size_t>(c)] == adBoolean) {
    value = cell->AsInt64() != 0 ? -1 : 0;
    return true;
  }
  value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(cell->AsInt64())));
  return true;
}

bool CADORecordset::GetFieldValue(const std::string& name, int& value) {
  return GetFieldValue(ColumnIndexOrFail(name), value);
}

bool CADORecordset::GetFieldValue(int index, int& value) {
  int c = 0;
  const Cell* cell = static_cast<const Cell*>(CurrentCell(index, &c));
  if (!cell) return false;
  if (cell->storage == SQLITE_NULL) {
    value = 0;
    return true;
  }
  int16_t type = m_cursor->types[static_cast<size_t>(c)];
  if (type == adInteger || type == adBigInt) {
    value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(cell->AsInt64())));
  } else if (type == adBoolean) {
    value = cell->AsInt64() != 0 ? -1 : 0;  // a true boolean is all ones
  } else {
    // Short forms: the low 16 bits of the value, sign-extended.
    value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(cell->AsInt64())));
  }
  return true;
}

bool CADORecordset::GetFieldValue(const std::string& name, std::string& value, const std::string& dateFormat) {
  return GetFieldValue(ColumnIndexOrFail(name), value, dateFormat);
}

bool CADORecordset::GetFieldValue(int index, std::string& value, const std::string& dateFormat) {
  int c = 0;
  const Cell* cell = static_cast<const Cell*>(CurrentCell(index, &c));
  if (!cell) return false;
  if (cell->storage == SQLITE_NULL) {
    value.clear();
    return true;
  }
  switch (m_cursor->types[static_cast<size_t>(c)]) {
    case adSmallInt:
    case adUnsignedTinyInt:
    case adInteger:
    case adUnsignedInt:
    case adBigInt:
      value = numtext::Format("%lld", static_cast<long long>(cell->AsInt64()));
      return true;
    case adSingle:
      value = numtext::Format("%.10g", static_cast<double>(static_cast<float>(cell->AsDouble())));
      return true;
    case adDouble:
    case adDecimal:
      value = numtext::Format("%.20g", cell->AsDouble());
      return true;
    case adDate:
      value = FormatDate(cell->storage == SQLITE_TEXT ? cell->s : std::string(), dateFormat);
      return true;
    case adVarWChar:
      if (cell->storage == SQLITE_TEXT || cell->storage == SQLITE_BLOB) value = cell->s;
      else if (cell->storage == SQLITE_INTEGER) value = numtext::Format("%lld", static_cast<long long>(cell->i));
      else value = numtext::Format("%.20g", cell->d);
      return true;
    default:
      value.clear();
      return false;
  }
}
