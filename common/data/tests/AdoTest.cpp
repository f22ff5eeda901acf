// The database layer on real SQLite files: select detection, statements
// without rows, null handling, conversions, record counting and errors.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CADODataBase.h"
#include "CADORecordset.h"

namespace fs = std::filesystem;

namespace {

class AdoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tw_ado_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    m_file = m_dir + "/model_210.5.mdb";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_file.c_str(), &db), SQLITE_OK);
    const char* sql =
        "create table t (id INTEGER, small SMALLINT, flag BOOLEAN, real DOUBLE, single SINGLE, name TEXT, "
        "  born DATETIME, bytes BLOB);"
        "insert into t values (1, -2, 1, 300.9, 0.1, '中文', '2024-03-05 06:07:08', x'0102');"
        "insert into t values (2, 40000, 0, -1.5, 2.5, 'plain', null, null);"
        "insert into t values (null, null, null, null, null, null, null, null);"
        "create table empty (a INTEGER);";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(m_db.Open(Connection(m_file)));
  }
  void TearDown() override {
    m_db.Close();
    fs::remove_all(m_dir);
  }
  static std::string Connection(const std::string& file) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Jet OLEDB:Database Password=Secret123;";
  }

  std::string m_dir, m_file;
  CADODataBase m_db;
};

TEST(AdoSelect, Detection) {
  struct { const char* sql; int option; bool select; } cases[] = {
      {"select * from t", 0, true},   {"  SELECT * from t", 0, true}, {"SeLeCt 1", 0, true},
      {"selectx from t", 0, false},   {"select\t* from t", 0, false}, {"update t set a=1", 0, false},
      {"select * from t", 1, false},  {"select", 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CADORecordset::IsSelectStatement(c.sql, c.option), c.select) << c.sql << " option " << c.option;
}

TEST_F(AdoTest, StatementsWithoutRowsLeaveAClosedRecordset) {
  CADORecordset rs(&m_db);
  EXPECT_TRUE(rs.Open("update t set id = id where 0", &m_db, 0));
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_TRUE(rs.Open("  alter table t add RW INTEGER default 0", &m_db, 0));
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_TRUE(rs.Open("select RW from t", &m_db, 0));
  EXPECT_TRUE(rs.IsOpen());
  EXPECT_EQ(rs.GetQuery(), "select RW from t");
}

TEST_F(AdoTest, FieldConversions) {
  CADORecordset rs(&m_db);
  ASSERT_TRUE(rs.Open("select * from t order by rowid", &m_db, 0));
  ASSERT_EQ(rs.GetRecordCount(), 3);
  ASSERT_FALSE(rs.IsEOF());
  int i = 99;
  long l = 99;
  double d = 99;
  std::string s;
  EXPECT_TRUE(rs.GetFieldValue("flag", i));
  EXPECT_EQ(i, -1) << "a true boolean read as int is all ones";
  EXPECT_TRUE(rs.GetFieldValue("SMALL", i));
  EXPECT_EQ(i, -2);
  EXPECT_TRUE(rs.GetFieldValue("real", d));
  EXPECT_DOUBLE_EQ(d, 300.9);
  EXPECT_TRUE(rs.GetFieldValue("id", l));
  EXPECT_EQ(l, 1);
  EXPECT_TRUE(rs.GetFieldValue("name", s));
  EXPECT_EQ(s, "中文");
  EXPECT_TRUE(rs.GetFieldValue("born", s));
  EXPECT_EQ(s, "2024-03-05 06:07:08");
  EXPECT_TRUE(rs.GetFieldValue("born", s, "%d.%m.%Y"));
  EXPECT_EQ(s, "05.03.2024");
  EXPECT_TRUE(rs.GetFieldValue("single", s));
  EXPECT_EQ(s, "0.1000000015");
  EXPECT_TRUE(rs.GetFieldValue("id", s));
  EXPECT_EQ(s, "1");
  EXPECT_FALSE(rs.GetFieldValue("bytes", s)) << "binary columns have no text form";
  EXPECT_FALSE(rs.GetFieldValue("flag", s)) << "booleans have no text form";

  rs.MoveNext();
  EXPECT_TRUE(rs.GetFieldValue("small", i));
  EXPECT_EQ(i, static_cast<int16_t>(40000)) << "short columns read as their 16 bits";
  EXPECT_TRUE(rs.GetFieldValue("flag", i));
  EXPECT_EQ(i, 0);

  rs.MoveNext();
  i = 5;
  d = 5;
  s = "x";
  l = 5;
  EXPECT_TRUE(rs.IsFieldNull("id"));
  EXPECT_TRUE(rs.GetFieldValue("id", i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(rs.GetFieldValue("real", d));
  EXPECT_EQ(d, 0);
  EXPECT_TRUE(rs.GetFieldValue("name", s));
  EXPECT_EQ(s, "");
  EXPECT_TRUE(rs.GetFieldValue("small", l));
  EXPECT_EQ(l, 0);

  i = 7;
  EXPECT_FALSE(rs.GetFieldValue("nosuchcolumn", i));
  EXPECT_EQ(i, 7) << "output left unchanged";
  EXPECT_NE(rs.GetLastErrorString().find("Query = select * from t order by rowid\n"), std::string::npos);
  EXPECT_NE(rs.GetLastErrorString().find("CADORecordset Error\n\tCode = 800a0cc1"), std::string::npos);

  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_FALSE(rs.GetFieldValue("id", i)) << "no current row";
  rs.MoveFirst();
  EXPECT_TRUE(rs.GetFieldValue("id", i));
  EXPECT_EQ(i, 1);
}

TEST_F(AdoTest, RecordCountAndFieldInfo) {
  CADORecordset rs(&m_db);
  ASSERT_TRUE(rs.Open("select * from empty", &m_db, 0));
  EXPECT_TRUE(rs.IsOpen());
  EXPECT_EQ(rs.GetRecordCount(), 0);
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(rs.GetFieldCount(), 1);

  ASSERT_TRUE(rs.Open("select id, name from t order by rowid", &m_db, 0));
  rs.MoveNext();
  EXPECT_EQ(rs.GetRecordCount(), 3);
  int id = 0;
  ASSERT_TRUE(rs.GetFieldValue("id", id));
  EXPECT_EQ(id, 2) << "counting does not move the cursor";
  CADOFieldInfo info;
  ASSERT_TRUE(rs.GetFieldInfo(1, &info));
  EXPECT_STREQ(info.m_strName, "name");
  EXPECT_EQ(info.m_nType, adVarWChar);
  EXPECT_EQ(info.m_lSize, 5);
  EXPECT_FALSE(rs.GetFieldInfo(2, &info));
}

TEST_F(AdoTest, TableOptionAndSharedCopies) {
  CADORecordset shared;
  {
    CADORecordset temp(&m_db);
    shared = temp;
  }
  ASSERT_TRUE(shared.Open("t", &m_db, CADORecordset::openTable));
  EXPECT_EQ(shared.GetRecordCount(), 3);
  CADORecordset copy = shared;
  copy.MoveNext();
  int id = 0;
  ASSERT_TRUE(shared.GetFieldValue("id", id));
  EXPECT_EQ(id, 2) << "copies share one cursor";
  EXPECT_FALSE(shared.Open("t", &m_db, CADORecordset::openStoredProc));
  EXPECT_FALSE(shared.Open("t", &m_db, 7));
}

TEST_F(AdoTest, ErrorsAreRecordedNotThrown) {
  CADORecordset rs(&m_db);
  EXPECT_FALSE(rs.Open("select * from nosuchtable", &m_db, 0));
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_NE(rs.GetLastErrorString().find("no such table"), std::string::npos);
  EXPECT_FALSE(rs.Open("update t set id = 1; drop table t", &m_db, 0)) << "one statement at a time";
  EXPECT_TRUE(rs.Open("select count(*) as n from t", &m_db, 0));
  int n = 0;
  ASSERT_TRUE(rs.GetFieldValue("n", n));
  EXPECT_EQ(n, 3);

  // Values are bound, never pasted into the text.
  EXPECT_TRUE(rs.Open("select * from t where name = ?", &m_db, 0, {"x' or '1'='1"}));
  EXPECT_EQ(rs.GetRecordCount(), 0);
  EXPECT_TRUE(rs.Open("select * from t where name = ?", &m_db, 0, {"plain"}));
  EXPECT_EQ(rs.GetRecordCount(), 1);
}

TEST_F(AdoTest, OpeningFailuresKeepThePasswordOut) {
  CADODataBase db;
  EXPECT_FALSE(db.Open(Connection(m_dir + "/missing.mdb")));
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(fs::exists(m_dir + "/missing.mdb")) << "a missing database is not created";
  EXPECT_NE(db.GetLastErrorString().find("CADODataBase Error\n\tCode = "), std::string::npos);
  EXPECT_EQ(db.GetLastErrorString().find("Secret123"), std::string::npos);

  std::string junk = m_dir + "/junk.mdb";
  FILE* f = fopen(junk.c_str(), "wb");
  fputs("this is not a database file at all, just some text to fill a page", f);
  fclose(f);
  EXPECT_FALSE(db.Open(Connection(junk)));
  EXPECT_EQ(db.GetLastErrorString().find("Secret123"), std::string::npos);

  CADORecordset rs(&db);
  EXPECT_FALSE(rs.Open("select 1", &db, 0)) << "closed connection";
  EXPECT_TRUE(db.Open(Connection(m_file)));
  EXPECT_TRUE(db.Open()) << "reopens with the stored string";
}

}  // namespace
