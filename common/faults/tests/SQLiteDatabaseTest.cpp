#include "CSQLiteDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"

namespace {

class SQLiteDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.Open(dir.File("t.sqlite"), "", "", error)) << error;
    ASSERT_TRUE(db.Execute("CREATE TABLE t (Code TEXT, Name TEXT, N INTEGER, X REAL, B BLOB);", error))
        << error;
  }
  int Count(const std::string& table) {
    std::unique_ptr<CAbstractRecordset> rs;
    EXPECT_TRUE(db.Query("SELECT count(*) FROM " + table, error, rs)) << error;
    return rs && rs->Step() ? rs->GetInt(0) : -1;
  }

  TempDir dir;
  CSQLiteDatabase db;
  std::string error;
};

TEST(SQLiteOpen, CreatesAMissingFileAndReportsAFolderThatIsNot) {
  TempDir dir;
  CSQLiteDatabase db;
  std::string error;
  const std::string path = dir.File("new.sqlite");
  EXPECT_TRUE(db.Open(path, "user", "password", error));
  EXPECT_TRUE(db.IsOpen());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(db.Close());
  EXPECT_FALSE(db.IsOpen());

  EXPECT_FALSE(db.Open(dir.File("no/such/folder.sqlite"), "", "", error));
  EXPECT_EQ(error, "Failed to open database");
  EXPECT_FALSE(db.IsOpen());
  std::unique_ptr<CAbstractRecordset> rs;
  EXPECT_FALSE(db.Query("SELECT 1", error, rs));
  EXPECT_EQ(error, "Not connected to the database");
  EXPECT_FALSE(db.Execute("SELECT 1", error));
}

TEST_F(SQLiteDatabase, InvalidSqlGivesNoRecordsetAndTheEnginesMessage) {
  std::unique_ptr<CAbstractRecordset> rs = std::make_unique<CSQLiteRecordset>();
  EXPECT_FALSE(db.Query("SELEKT * FROM t", error, rs));
  EXPECT_EQ(rs, nullptr);
  EXPECT_NE(error.find("syntax error"), std::string::npos) << error;
  EXPECT_FALSE(db.Query("SELECT * FROM missing_table", error, rs));
  EXPECT_NE(error.find("no such table"), std::string::npos) << error;
  EXPECT_FALSE(db.Execute("INSERT INTO missing_table VALUES (1)", error));
  EXPECT_NE(error.find("no such table"), std::string::npos) << error;
}

TEST_F(SQLiteDatabase, TransactionsNeedABeginAndAConnection) {
  EXPECT_FALSE(db.Commit(error));
  EXPECT_EQ(error, "No transaction started");
  EXPECT_FALSE(db.Rollback(error));
  EXPECT_EQ(error, "No transaction started");

  ASSERT_TRUE(db.BeginTransaction(error));
  ASSERT_TRUE(db.Execute("INSERT INTO t (Code) VALUES ('a')", error));
  ASSERT_TRUE(db.EndTransaction(false, error));
  EXPECT_EQ(Count("t"), 0);

  ASSERT_TRUE(db.BeginTransactionUnchecked(error));
  ASSERT_TRUE(db.Execute("INSERT INTO t (Code) VALUES ('b')", error));
  ASSERT_TRUE(db.EndTransaction(true, error));
  EXPECT_EQ(Count("t"), 1);
  EXPECT_FALSE(db.Commit(error));  // the flag was cleared
  EXPECT_EQ(error, "No transaction started");

  ASSERT_TRUE(db.BeginTransaction(error));
  db.Close();  // closing clears the flag
  EXPECT_FALSE(db.BeginTransaction(error));
  EXPECT_EQ(error, "Not connected to the database");
  EXPECT_FALSE(db.Commit(error));
  EXPECT_EQ(error, "Not connected to the database");
}

TEST_F(SQLiteDatabase, BoundValuesReadBackWithTheirTypes) {
  std::unique_ptr<CAbstractRecordset> ins;
  ASSERT_TRUE(db.Query("INSERT INTO t (Code, Name, N, X) VALUES (?, ?, ?, ?)", error, ins)) << error;
  ASSERT_TRUE(db.BindText(ins.get(), 0, "0x1E112000", error));
  ASSERT_TRUE(db.BindText(ins.get(), 1, "过压·制动时过压", error));
  ASSERT_TRUE(db.BindInt64(ins.get(), 2, -5000000000LL, error));
  ASSERT_TRUE(db.BindDouble(ins.get(), 3, 0.25, error));
  EXPECT_FALSE(ins->Step());  // an INSERT has no row
  ASSERT_TRUE(db.Reset(ins.get(), error));
  ASSERT_TRUE(db.BindText(ins.get(), 0, "second", error));
  ASSERT_TRUE(db.BindInt(ins.get(), 2, 7, error));
  EXPECT_FALSE(ins->Step());
  EXPECT_EQ(ins->Close(), 0);
  EXPECT_EQ(ins->Close(), 0);

  std::unique_ptr<CAbstractRecordset> rs;
  ASSERT_TRUE(db.Query("SELECT Code, Name, N, X, B FROM t ORDER BY rowid", error, rs));
  EXPECT_EQ(rs->GetColumnCount(), 5);
  EXPECT_EQ(rs->GetColumnName(1), "Name");
  EXPECT_EQ(rs->GetColumnIndex("name"), 1);
  EXPECT_EQ(rs->GetColumnIndex("NAME"), 1);
  EXPECT_EQ(rs->GetColumnIndex("Nam"), -1);
  ASSERT_TRUE(rs->Step());
  EXPECT_EQ(rs->GetString("code"), "0x1E112000");
  EXPECT_EQ(rs->GetString(1), "过压·制动时过压");
  EXPECT_TRUE(rs->IsInteger(2));
  EXPECT_EQ(rs->GetString(2), "-5000000000");
  EXPECT_TRUE(rs->IsFloat(3));
  EXPECT_DOUBLE_EQ(rs->GetDouble("X"), 0.25);
  EXPECT_TRUE(rs->IsText(0));
  EXPECT_TRUE(rs->IsNull(4));
  EXPECT_EQ(rs->GetString(4), "");
  ASSERT_TRUE(rs->Step());
  // Reset keeps earlier bindings: the name is bound again.
  EXPECT_EQ(rs->GetString(1), "过压·制动时过压");
  EXPECT_EQ(rs->GetInt("n"), 7);
  // Columns that do not exist read as NULL.
  EXPECT_EQ(rs->GetString(9), "");
  EXPECT_EQ(rs->GetInt("missing"), 0);
  EXPECT_TRUE(rs->IsNull(-1));
  EXPECT_FALSE(rs->Step());
}

TEST_F(SQLiteDatabase, SqlMetacharactersInABoundCodeDoNotChangeTheQuery) {
  ASSERT_TRUE(db.Execute("INSERT INTO t (Code, Name) VALUES ('0x1E112000', 'a'), ('0x0E102000', 'b')", error));
  const char* hostile[] = {
      "x' OR '1'='1",
      "0x1E112000'; DROP TABLE t; --",
      "'); DELETE FROM t; --",
      "%",
  };
  for (const char* code : hostile) {
    std::unique_ptr<CAbstractRecordset> rs;
    ASSERT_TRUE(db.Query("SELECT Name FROM t WHERE Code = ?", error, rs));
    ASSERT_TRUE(db.BindText(rs.get(), 0, code, error));
    EXPECT_FALSE(rs->Step()) << code;
    ASSERT_TRUE(db.Query("INSERT INTO t (Code) VALUES (?)", error, rs));
    ASSERT_TRUE(db.BindText(rs.get(), 0, code, error));
    rs->Step();
  }
  EXPECT_EQ(Count("t"), 6);
  std::unique_ptr<CAbstractRecordset> rs;
  ASSERT_TRUE(db.Query("SELECT Code FROM t WHERE rowid = 4", error, rs));
  ASSERT_TRUE(rs->Step());
  EXPECT_EQ(rs->GetString(0), "0x1E112000'; DROP TABLE t; --");
}

TEST_F(SQLiteDatabase, ParametersByIndexAndName) {
  std::unique_ptr<CAbstractRecordset> rs;
  ASSERT_TRUE(db.Query("SELECT * FROM t WHERE Code = :code AND Name = @dev AND N = ? AND X = $x", error, rs));
  int count = -1;
  ASSERT_TRUE(db.GetParameterCount(rs.get(), count, error));
  EXPECT_EQ(count, 4);

  struct Case {
    int index;
    const char* name;
  };
  const Case names[] = {{0, "code"}, {1, "dev"}, {2, ""}, {3, "x"}};
  for (const auto& c : names) {
    std::string name = "stale";
    ASSERT_TRUE(db.GetParameterName(rs.get(), c.index, name, error)) << c.index;
    EXPECT_EQ(name, c.name);
  }
  const std::pair<const char*, int> indexes[] = {{":code", 0}, {"code", 0}, {"@dev", 1}, {"dev", 1}, {"x", 3}};
  for (auto [name, expected] : indexes) {
    int index = -1;
    ASSERT_TRUE(db.GetParameterIndex(rs.get(), name, index, error)) << name;
    EXPECT_EQ(index, expected) << name;
  }
  int index = 0;
  EXPECT_FALSE(db.GetParameterIndex(rs.get(), "nope", index, error));
  EXPECT_FALSE(db.GetParameterIndex(rs.get(), "", index, error));
  EXPECT_EQ(error, "Cannot find the index of the unnamed parameter when searching by name");

  std::string name;
  EXPECT_FALSE(db.GetParameterName(rs.get(), -1, name, error));
  EXPECT_EQ(error, "Wrong parameter index: (-1)");
  EXPECT_FALSE(db.BindInt(rs.get(), -1, 1, error));
  EXPECT_EQ(error, "Wrong parameter index: (-1)");
  EXPECT_FALSE(db.BindInt(rs.get(), 4, 1, error));
  EXPECT_NE(error.find("range"), std::string::npos) << error;  // the engine's message

  rs->Close();
  EXPECT_FALSE(db.GetParameterCount(rs.get(), count, error));
  EXPECT_EQ(error, "The recordset is not prepared");
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(db.GetParameterName(rs.get(), 0, name, error));
  EXPECT_EQ(error, "The recordset is closed");
  EXPECT_FALSE(db.BindText(rs.get(), 0, "x", error));
  EXPECT_EQ(error, "The recordset is closed");
  EXPECT_FALSE(db.BindText(nullptr, 0, "x", error));
  EXPECT_EQ(error, "The recordset is closed");
  EXPECT_FALSE(db.Reset(rs.get(), error));
  EXPECT_EQ(error, "The recordset is not open");
  EXPECT_FALSE(rs->Step());
  EXPECT_EQ(rs->GetColumnCount(), 0);
  EXPECT_EQ(rs->GetColumnIndex("Code"), -1);
}

TEST_F(SQLiteDatabase, BlobsRoundTripWithEmbeddedZeros) {
  const unsigned char bytes[] = {0x01, 0x00, 0xFF, 0x00, 0x7B};
  ASSERT_TRUE(db.ExecuteBlob("INSERT INTO t (Code, B) VALUES ('blob', ?)", bytes, sizeof bytes, error)) << error;
  EXPECT_FALSE(db.ExecuteBlob("INSERT INTO nowhere VALUES (?)", bytes, sizeof bytes, error));
  std::unique_ptr<CAbstractRecordset> rs;
  ASSERT_TRUE(db.Query("SELECT B, Code FROM t", error, rs));
  ASSERT_TRUE(rs->Step());
  std::vector<unsigned char> out;
  rs->GetBlob("b", out);
  EXPECT_EQ(out, std::vector<unsigned char>(bytes, bytes + sizeof bytes));
  EXPECT_TRUE(rs->IsText(0));
  rs->GetBlob(5, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
