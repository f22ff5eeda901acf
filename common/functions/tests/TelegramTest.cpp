// Telegram.dat loading rules and what the monitor's rows show.
#include <gtest/gtest.h>

#include <fstream>

#include "TelegramDefinitions.h"
#include "TempDir.h"

namespace {

TelegramSet Load(const std::string& text, std::string* why = nullptr, std::string* path = nullptr) {
  static TempDir dir;
  const std::string file = GetTelegramPath(dir.Path());
  std::ofstream(file, std::ios::binary) << text;
  TelegramSet set;
  std::string problem = "not emptied";
  const bool loaded = LoadTelegrams(file, &set, &problem);
  EXPECT_EQ(loaded, problem.empty()) << problem;
  if (why) *why = problem;
  if (path) *path = file;
  return set;
}

TEST(Telegram, VersionNumberGatesTheFile) {
  const char* body =
      "<Datagram Name=\"T1\" Type=\"SEND\"><Funcode NumAddress=\"P2000\" Desc=\"STW1\"/></Datagram></Version>";
  EXPECT_TRUE(Load(std::string("<Version Num=\"0\">") + body).empty());
  EXPECT_TRUE(Load(std::string("<Version Num=\"x\">") + body).empty());
  EXPECT_TRUE(Load("<Version Num=\"1\"><Datagram").empty());
  EXPECT_EQ(Load(std::string("<Version Num=\"1\">") + body).size(), 1u);
  TelegramSet none;
  LoadTelegrams("/nonexistent/Telegram.dat", &none);
  EXPECT_TRUE(none.empty());
}

// Num and each bit number are read whole: a text that is not one decimal
// integer loads nothing from the file and is told with the file, the line,
// the element and the text; never 0 or the number it starts with.
TEST(Telegram, NumbersThatAreNotWholeAreToldAndLoadNothing) {
  const struct {
    const char* text;
    bool read;
    int value;
  } cases[] = {
      {"", true, 0},        {"abc", false, 0},   {"12abc", false, 0}, {"nan", false, 0},  {"inf", false, 0},
      {"1e309", false, 0},  {"1e3", false, 0},   {"1,5", false, 0},   {"1.5", false, 0},  {"0x10", false, 0},
      {" ", false, 0},      {"--1", false, 0},   {"99999999999", false, 0},                {" 12", true, 12},
      {"12 ", true, 12},    {"7", true, 7},      {"+3", true, 3},     {"31", true, 31},   {"-2", true, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    std::string why, path;
    const TelegramSet set = Load(std::string("<Version Num=\"1\">\n<Datagram Name=\"T1\" Type=\"SEND\">\n"
                                             "<Funcode NumAddress=\"P2000\" Desc=\"STW1\">\n"
                                             "<BitElement Value=\"0\" Desc=\"ON\"/>\n<BitElement Value=\"") +
                                     c.text + "\" Desc=\"OFF2\"/>\n</Funcode></Datagram></Version>",
                                 &why, &path);
    if (!c.read) {
      EXPECT_TRUE(set.empty());
      EXPECT_EQ(why, path + "：第5行BitElement的Value（\"" + c.text + "\"）不是整数，报文定义未载入");
    } else {
      ASSERT_EQ(set.size(), 1u);
      ASSERT_EQ(set[0]->send[0]->bits.size(), 2u);
      EXPECT_EQ(set[0]->send[0]->bits[1]->Value, c.value);
    }
    const TelegramSet gated = Load(std::string("<Version Num=\"") + c.text +
                                       "\"><Datagram Name=\"T1\"><Funcode NumAddress=\"P2000\"/></Datagram></Version>",
                                   &why, &path);
    EXPECT_EQ(gated.size(), c.read && c.value > 0 ? 1u : 0u);
    EXPECT_EQ(why, !c.read ? path + "：第1行Version的Num（\"" + c.text + "\"）不是整数，报文定义未载入" : "");
  }
  // A file that is no XML document is told; a missing one is not, and a
  // Num of 0 switches the definitions off without looking at their bits.
  std::string why, path;
  EXPECT_TRUE(Load("<Version Num=\"1\"><Datagram", &why, &path).empty());
  EXPECT_EQ(why.rfind(path + "：不是可读的XML文件（", 0), 0u) << why;
  EXPECT_TRUE(Load("<Version Num=\"0\"><Datagram><Funcode><BitElement Value=\"x\"/></Funcode></Datagram></Version>",
                   &why).empty());
  EXPECT_EQ(why, "");
  TelegramSet none;
  why = "not emptied";
  EXPECT_TRUE(LoadTelegrams("/nonexistent/Telegram.dat", &none, &why));
  EXPECT_EQ(why, "");
}

// The shipped definitions load whole, with nothing told.
TEST(Telegram, ShippedDefinitionsLoadWithNothingTold) {
  TelegramSet set;
  std::string why = "not emptied";
  EXPECT_TRUE(LoadTelegrams(TW_SHIPPED_TELEGRAMS, &set, &why));
  EXPECT_EQ(why, "");
  EXPECT_EQ(set.size(), 2u);
}

TEST(Telegram, DirectionsMergeAndLaterBlocksOverwriteByPosition) {
  const TelegramSet set = Load(
      "<Version Num=\"2\">"
      "<Datagram Name=\"T1\" Type=\"SEND\">"
      "<Funcode NumAddress=\"p0a10\" Desc=\"STW1\"><BitElement Value=\"0\" Desc=\"ON\"/><X/>"
      "<BitElement Value=\"1\" Desc=\"OFF2\"/></Funcode>"
      "<Funcode NumAddress=\"P2001\" Desc=\"NSOLL\"/></Datagram>"
      "<Other/>"
      "<Datagram Name=\"T1\" Type=\"recv\"><Funcode NumAddress=\"P2010\" Desc=\"ZSW1\"/></Datagram>"
      "<Datagram Name=\"T2\"><Funcode Desc=\"noCode\"/></Datagram>"
      "<Datagram Name=\"T1\" Type=\"send\"><Funcode NumAddress=\"P2002\" Desc=\"STW1b\">"
      "<BitElement Value=\"5\" Desc=\"new\"/></Funcode></Datagram>"
      "</Version>");
  ASSERT_EQ(set.size(), 2u);
  const CDatagram& t1 = *set[0];
  EXPECT_EQ(t1.name, "T1");
  ASSERT_EQ(t1.send.size(), 2u);
  ASSERT_EQ(t1.receive.size(), 1u);
  EXPECT_EQ(t1.send[0]->NumAddress, "P2002");
  EXPECT_EQ(t1.send[0]->Desc, "STW1b");
  ASSERT_EQ(t1.send[0]->bits.size(), 2u) << "the second bit is kept";
  EXPECT_EQ(t1.send[0]->bits[0]->Value, 5);
  EXPECT_EQ(t1.send[0]->bits[1]->Desc, "OFF2");
  EXPECT_EQ(t1.send[1]->NumAddress, "P2001");
  EXPECT_EQ(set[1]->receive.size(), 1u) << "a missing Type is the receive direction";
  EXPECT_EQ(set[1]->receive[0]->NumAddress, "");
}

TEST(Telegram, RowsShowTheWordAndItsBits) {
  CControlWord w;
  w.NumAddress = "P2000";
  w.Desc = "STW1";
  for (int v : {0, 5, 2, 3}) {
    w.bits.push_back(std::make_unique<CBitElement>());
    w.bits.back()->Value = v;
    w.bits.back()->Desc = "b" + std::to_string(v);
  }
  w.value = 0x1234;
  EXPECT_EQ(TelegramCellText(w, 0, 0), "P2000");
  EXPECT_EQ(TelegramCellText(w, 0, 2), "1234H");
  EXPECT_EQ(TelegramCellText(w, 1, 2), "0");
  EXPECT_EQ(TelegramCellText(w, 2, 0), "bit5");
  EXPECT_EQ(TelegramCellText(w, 2, 2), "0") << "the state of bit 1, whatever the label";
  EXPECT_EQ(TelegramCellText(w, 3, 2), "1");
  EXPECT_EQ(TelegramCellText(w, 9, 0), "bit0");
  EXPECT_EQ(TelegramCellText(w, 9, 1), "");
  w.value = TelegramWordValue(-1.0);
  EXPECT_EQ(TelegramCellText(w, 0, 2), "FFFFFFFFH");
  EXPECT_EQ(TelegramCellText(w, 32, 2), "1");
  EXPECT_EQ(TelegramCellText(w, 33, 2), "") << "no bit 32";
  EXPECT_EQ(TelegramWordValue(4294967295.0), 0xFFFFFFFFu);
  EXPECT_EQ(TelegramWordValue(2147483648.0), 0x80000000u);
}

}  // namespace
