#include "CSpeedSettingWizardChildDlg.h"

#include "CModeCards.h"
#include "CSourceSettingCard.h"

namespace {
using B = CModeDiagram;
const std::vector<CModeDiagram::Block> kBlocks = {
    {"斜坡函数>>", B::kBox, 400, 40, 120, 40, true}, {"限幅>>", B::kBox, 560, 40, 120, 40, true},
    {"速度环>>", B::kBox, 720, 40, 120, 40, true},   {"电流环>>", B::kBox, 880, 40, 120, 40, true},
    {"CN4", B::kLabel, 1040, 125, 40, 40, false},     {"d/dt", B::kBox, 920, 125, 40, 40, false},
    {"M", B::kCircle, 1040, 40, 40, 40, false},       {"UVW", B::kLabel, 980, 5, 50, 30, false},
};
const std::vector<CModeDiagram::Connector> kConnectors = {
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
    : CCommandModePage(parent) {
  m_source = new CSpeedSourceSettingChildDlg(links);
  m_ramp = new CSpeedSlopSettingChildDlg;
  m_limit = new CSpeedLimitSettingChildDlg;
  BuildCommandPage({m_source, m_ramp, "斜坡函数", m_limit}, kBlocks, kConnectors, {7, 8}, links);
}
