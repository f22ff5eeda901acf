#include "CTorqueSettingWizardChildDlg.h"

#include "CModeCards.h"
#include "CSourceSettingCard.h"
#include "CTorqueLimitSettingChildDlg.h"

namespace {
using B = CModeDiagram;
const std::vector<CModeDiagram::Block> kBlocks = {
    {"输入", B::kTerminal, 20, 40, 120, 40, false}, {"CN3", B::kLabel, 180, 45, 40, 30, false},
    {"IO配置>>", B::kBox, 140, 120, 120, 40, true}, {"指令来源>>", B::kBox, 250, 40, 120, 40, true},
    {"指令滤波>>", B::kBox, 400, 40, 120, 40, true}, {"限幅>>", B::kBox, 560, 40, 120, 40, true},
    {"电流环>>", B::kBox, 720, 40, 120, 40, true},   {"CN4", B::kLabel, 880, 125, 40, 40, false},
    {"d/dt", B::kBox, 760, 125, 40, 40, false},       {"M", B::kCircle, 880, 40, 40, 40, false},
    {"UVW", B::kLabel, 820, 5, 50, 30, false},
};
const std::vector<CModeDiagram::Connector> kConnectors = {
    {1, B::kCentre, 2, B::kLeft},
    {3, B::kTop, 2, B::kBottom},
    {2, B::kRight, 4, B::kLeft},
    {4, B::kRight, 5, B::kLeft},
    {5, B::kCentre, 6, B::kLeft},
    {6, B::kRight, 7, B::kLeft},
    {7, B::kCentre, 10, B::kLeft},
    {10, B::kCentre, 8, B::kTop},
    {10, B::kTop, 7, B::kTop, {{900, 10}, {780, 10}}},
    {8, B::kLeft, 9, B::kRight, {}, false},
    {9, B::kTop, 7, B::kBottom, {}, false},
};
}  // namespace

CTorqueSettingWizardChildDlg::CTorqueSettingWizardChildDlg(const FunctionLinks& links, QWidget* parent)
    : CModePage({82, 89, 108}, parent) {
  m_source = new CTorqueSourceSettingChildDlg(links);
  m_filter = new CTorqueFilterSettingChildDlg;
  m_limit = new CTorqueLimitSettingChildDlg;
  AddCard(m_source, QString::fromUtf8("指令来源"));
  AddCard(m_filter, QString::fromUtf8("指令滤波"));
  AddCard(m_limit, QString::fromUtf8("限幅"));
  BuildDiagram(kBlocks, kConnectors);
  SetLinks({{{4}, ShowTab(0)},
            {{5}, ShowTab(1)},
            {{6}, ShowTab(2)},
            {{3}, [links] { FunctionLinks::Call(links.showDigitalIo); }},
            {{7}, [links] { FunctionLinks::Call(links.tune); }}});
}
