#include "CTorqueSettingWizardChildDlg.h"

#include "CModeCards.h"
#include "CSourceSettingCard.h"
#include "CTorqueLimitSettingChildDlg.h"

namespace {
using B = CModeDiagram;
const std::vector<CModeDiagram::Block> kBlocks = {
    {"指令滤波>>", B::kBox, 400, 40, 120, 40, true}, {"限幅>>", B::kBox, 560, 40, 120, 40, true},
    {"电流环>>", B::kBox, 720, 40, 120, 40, true},   {"CN4", B::kLabel, 880, 125, 40, 40, false},
    {"d/dt", B::kBox, 760, 125, 40, 40, false},       {"M", B::kCircle, 880, 40, 40, 40, false},
    {"UVW", B::kLabel, 820, 5, 50, 30, false},
};
const std::vector<CModeDiagram::Connector> kConnectors = {
    {6, B::kRight, 7, B::kLeft},
    {7, B::kCentre, 10, B::kLeft},
    {10, B::kCentre, 8, B::kTop},
    {10, B::kTop, 7, B::kTop, {{900, 10}, {780, 10}}},
    {8, B::kLeft, 9, B::kRight, {}, false},
    {9, B::kTop, 7, B::kBottom, {}, false},
};
}  // namespace

CTorqueSettingWizardChildDlg::CTorqueSettingWizardChildDlg(const FunctionLinks& links, QWidget* parent)
    : CCommandModePage(parent) {
  m_source = new CTorqueSourceSettingChildDlg(links);
  m_filter = new CTorqueFilterSettingChildDlg;
  m_limit = new CTorqueLimitSettingChildDlg;
  BuildCommandPage({m_source, m_filter, "指令滤波", m_limit}, kBlocks, kConnectors, {7}, links);
}
