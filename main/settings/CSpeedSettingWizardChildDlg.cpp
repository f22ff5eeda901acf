#include "CSpeedSettingWizardChildDlg.h"

#include "CModeCards.h"
#include "CSourceSettingCard.h"

namespace {
using B = CModeDiagram;
const std::vector<CModeDiagram::Block> kBlocks = {
    {"输入", B::kTerminal, 20, 40, 120, 40, false}, {"CN3", B::kLabel, 180, 45, 40, 30, false},
    {"IO配置>>", B::kBox, 140, 120, 120, 40, true}, {"指令来源>>", B::kBox, 250, 40, 120, 40, true},
    {"斜坡函数>>", B::kBox, 400, 40, 120, 40, true}, {"限幅>>", B::kBox, 560, 40, 120, 40, true},
    {"速度环>>", B::kBox, 720, 40, 120, 40, true},   {"电流环>>", B::kBox, 880, 40, 120, 40, true},
    {"CN4", B::kLabel, 1040, 125, 40, 40, false},     {"d/dt", B::kBox, 920, 125, 40, 40, false},
    {"M", B::kCircle, 1040, 40, 40, 40, false},       {"UVW", B::kLabel, 980, 5, 50, 30, false},
};
const std::vector<CModeDiagram::Connector> kConnectors = {
    {1, B::kCentre, 2, B::kLeft},
    {3, B::kTop, 2, B::kBottom},
    {2, B::kRight, 4, B::kLeft},
    {4, B::kRight, 5, B::kLeft},
    {5, B::kCentre, 6, B::kLeft},
    {6, B::kCentre, 7, B::kLeft},
    {7, B::kRight, 8, B::kLeft},
    {8, B::kCentre, 11, B::kLeft},
    {11, B::kCentre, 9, B::kTop},
    {11, B::kTop, 8, B::kTop, {{1060, 10}, {940, 10}}},
    {9, B::kLeft, 10, B::kRight, {}, false},
    {10, B::kLeft, 7, B::kBottom, {{780, 145}}},
};
}  // namespace

CSpeedSettingWizardChildDlg::CSpeedSettingWizardChildDlg(const FunctionLinks& links, QWidget* parent)
    : CModePage({82, 89, 108}, parent) {
  m_source = new CSpeedSourceSettingChildDlg(links);
  m_ramp = new CSpeedSlopSettingChildDlg;
  m_limit = new CSpeedLimitSettingChildDlg;
  AddCard(m_source, QString::fromUtf8("指令来源"));
  AddCard(m_ramp, QString::fromUtf8("斜坡函数"));
  AddCard(m_limit, QString::fromUtf8("限幅"));
  BuildDiagram(kBlocks, kConnectors);
  SetLinks({{{4}, ShowTab(0)},
            {{5}, ShowTab(1)},
            {{6}, ShowTab(2)},
            {{3}, [links] { FunctionLinks::Call(links.showDigitalIo); }},
            {{7, 8}, [links] { FunctionLinks::Call(links.tune); }}});
}
