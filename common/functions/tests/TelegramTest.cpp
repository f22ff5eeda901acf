// Telegram.dat loading rules and what the monitor's rows show.
#include <gtest/gtest.h>

#include <fstream>

#include "TelegramDefinitions.h"
#include "TempDir.h"

namespace {

TelegramSet Load(const std::string& text) {
  TempDir dir;
  const std::string path = GetTelegramPath(dir.Path());
  std::ofstream(path, std::ios::binary) << text;
  TelegramSet set;
  LoadTelegrams(path, &set);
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
