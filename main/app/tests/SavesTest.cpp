// Every kind of file the main program saves, cut short part-way by a file
// size limit (CheckCutShortSave).
#include <QApplication>
#include <QImage>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BmpWriter.h"
#include "CutShortSaves.h"
#include "common/faults/FaultHistory.h"
#include "common/functions/TaskFiles.h"
#include "common/ini/GbkText.h"
#include "common/ini/IniProfile.h"
#include "common/motor/MotorFile.h"
#include "common/params/ParamTextFile.h"
#include "common/precision/CompensationFiles.h"
#include "common/scope/ScopeWaveFile.h"
#include "frf/FrfFile.h"

namespace {

std::string LongIni() {
  // An 18 KB config.ini: a save of one key writes it all again.
  std::string text = "[SerialPort]\r\nComNum=1\r\n";
  for (int i = 0; text.size() < 18000; ++i) text += "[Section" + std::to_string(i) + "]\r\nKey=value of the section\r\n";
  return text;
}

std::vector<SaveCase> Cases() {
  std::vector<SaveCase> cases;
  std::string params = "ECAT_210.5.mdb\r\n";
  for (int i = 0; i < 900; ++i) params += "P" + std::to_string(1000 + i) + " " + std::to_string(i * 7) + "\r\n";
  cases.push_back({"parameter file and drive backup", "params.txt", "ECAT_210.5.mdb\r\nP0100 1\r\n",
                   [params](const std::string& p) { return paramfile::WriteFileText(p, params); }});
  cases.push_back({"ini file (config.ini)", "config.ini", LongIni(), [](const std::string& p) {
                     return tw::WritePrivateProfileString("SerialPort", std::string("ComNum"), std::string("4"), p);
                   }});
  cases.push_back({"fault history", "faults.csv", "old,csv\n", [](const std::string& p) {
                     std::vector<faulthistory::Entry> entries(faulthistory::kRecordCount);
                     for (size_t i = 0; i < entries.size(); ++i) {
                       entries[i].index = static_cast<int>(i);
                       for (size_t b = 0; b < entries[i].bytes.size(); ++b)
                         entries[i].bytes[b] = static_cast<uint8_t>(i * 31 + b);
                     }
                     CErrorDictionary dict;
                     return faulthistory::WriteCsv(p, entries, dict);
                   }});
  cases.push_back({"wave file", "wave.csv", "old wave\r\n", [](const std::string& p) {
                     ScopeRecordingInfo info;
                     info.startTime = 1767000000;
                     std::array<std::vector<double>, 4> values;
                     for (int i = 0; i < 2000; ++i) values[0].push_back(i * 0.5);
                     return WriteScopeCsvTab(p, info, {"a", "b", "c", "d"}, values, {}, {}, ScopeFileTexts{}).ok;
                   }});
  std::string motorText;
  for (int i = 0; i < 400; ++i) motorText += "P" + std::to_string(2000 + i) + "=" + std::to_string(i) + "\r\n";
  cases.push_back({"motor and overload files", "motor.mot", "P2000=9\r\n",
                   [motorText](const std::string& p) { return motor::SaveTextFile(p, motorText); }});
  cases.push_back({"task file", "task.xml", "<?xml version=\"1.0\"?>\r\n", [](const std::string& p) {
                     std::vector<PositionSegment> segments(16);
                     for (size_t i = 0; i < segments.size(); ++i) segments[i].number = static_cast<int64_t>(i + 1);
                     return WriteTaskFile(p, 0, 0, segments, 15);
                   }});
  cases.push_back({"compensation table", "table.cps", "Run Target Data\r\n", [](const std::string& p) {
                     precision::CompensationTable table;
                     for (int i = 0; i < 500; ++i) table.rows.push_back({i, i * 0.25, i * 0.001});
                     return precision::WriteCpsFile(p, table);
                   }});
  cases.push_back({"frequency response", "curve.frf", "1\r\n2\r\n0\r\n0\r\n", [](const std::string& p) {
                     std::vector<double> f(500), phase(500), gain(500);
                     for (int i = 0; i < 500; ++i) f[i] = 1 + i, phase[i] = -i * 0.1, gain[i] = -i * 0.01;
                     frf::FrfFileHeader header{4000, 10, 0, 500};
                     return static_cast<bool>(frf::WriteFrfFile(p, header, f.data(), phase.data(), gain.data()));
                   }});
  cases.push_back({"picture", "curve.bmp", "BM old", [](const std::string& p) {
                     QImage image(64, 64, QImage::Format_RGB32);
                     image.fill(Qt::darkCyan);
                     BitmapInfo info;
                     if (!BmpWriter::DescribeImage(image, info)) return false;
                     return BmpWriter::WriteFile(QString::fromStdString(p), info, image).isEmpty();
                   }});
  return cases;
}

TEST(Saves, ASaveCutShortKeepsTheFormerFile) {
  int argc = 1;
  char name[] = "app_saves_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  for (const SaveCase& c : Cases()) CheckCutShortSave(c);
}

}  // namespace
