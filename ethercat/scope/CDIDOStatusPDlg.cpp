#include "CDIDOStatusPDlg.h"

#include <cstdio>

#include "CBaseDIDOStatusControl.h"

namespace {

using Outputs = CDIDOStatusPDlg::Outputs;

std::vector<IOConfigParam> Inputs(Outputs outputs) {
  static const char* const kFivePins[9] = {"[1]", "[2]", "[3]", "[5]", "[6]", "[7]", "[8]", "[9]", "[10]"};
  // The three-output drives name pins for the first eight inputs only.
  static const char* const kThreePins[9] = {"[5]", "[7]", "[8]", "[9]", "[10]", "[11]", "[12]", "[13]", ""};
  std::vector<IOConfigParam> rows;
  for (int n = 0; n < 9; ++n) {
    IOConfigParam d;
    d.Name = n < 7 ? "DI" + std::to_string(n + 1) : "HDI" + std::to_string(n - 6);
    d.Pin = (outputs == Outputs::kFive ? kFivePins : kThreePins)[n];
    char code[8];
    std::snprintf(code, sizeof code, "P03%02d", 2 * n);  // the function parameter at 0x0300 + 2n
    d.FuncName = code;
    d.ForceIndex = n;
    rows.push_back(d);
  }
  return rows;
}

std::vector<IOConfigParam> OutputRows(Outputs outputs) {
  static const char* const kFivePins[5] = {"[+12]\n[-11]", "[+14]\n[-13]", "[+16]\n[-15]", "[+18]\n[-17]",
                                           "[+20]\n[-19]"};
  static const char* const kThreePins[3] = {"[+1]\n[-2]", "[+14]\n[-15]", "[+3]\n[-4]"};
  const int count = outputs == Outputs::kFive ? 5 : 3;
  std::vector<IOConfigParam> rows;
  for (int k = 0; k < count; ++k) {
    IOConfigParam d;
    d.Name = "DO" + std::to_string(k + 1);
    d.Pin = (outputs == Outputs::kFive ? kFivePins : kThreePins)[k];
    char code[8];
    std::snprintf(code, sizeof code, "P03%02d", 20 + 2 * k);  // at 0x0314 + 2k
    d.FuncName = code;
    d.ForceIndex = k;
    rows.push_back(d);
  }
  return rows;
}

}  // namespace

CDIDOStatusPDlg::CDIDOStatusPDlg(QWidget* parent, Outputs outputs)
    : CDIDOStatusDlg(Inputs(outputs), OutputRows(outputs), parent,
                     // Switching forcing off unticks the force buttons and leaves their captions.
                     Form{QStringLiteral("监控"), QStringLiteral("针脚"), false}),
      m_outputs(outputs) {
  setObjectName(QString("IDD_%1").arg(outputs == Outputs::kFive ? kDialogId : kThreeOutputDialogId));
  // The three-output drives keep DI7's force bit clear when forcing ends.
  m_diReleaseWord = outputs == Outputs::kFive ? 0x01FF : 0x01BF;
  for (const auto* rows : {&DiRows(), &DoRows()})
    for (CBaseDIDOStatusControl* r : *rows) r->m_captionByTick = true;
  m_caption = QString();
}
