#include "CCommonSettingWizardChildDlg.h"

#include "CWizardStepCards.h"

namespace {
using B = CModeDiagram;
const std::vector<CModeDiagram::Block> kSteps = {
    {"电机参数>>", B::kBox, 20, 20, 120, 40, true},   {"磁极辨识>>", B::kBox, 180, 20, 120, 40, true},
    {"抱闸设定>>", B::kBox, 340, 20, 120, 40, true},   {"运行方向设定>>", B::kBox, 500, 20, 120, 40, true},
    {"停机设定>>", B::kBox, 660, 20, 120, 40, true},   {"试运行>>", B::kBox, 820, 20, 120, 40, true},
};
const std::vector<CModeDiagram::Connector> kArrows = {
    {1, B::kRight, 2, B::kLeft}, {2, B::kRight, 3, B::kLeft}, {3, B::kRight, 4, B::kLeft},
    {4, B::kRight, 5, B::kLeft}, {5, B::kRight, 6, B::kLeft},
};
}  // namespace

CCommonSettingWizardChildDlg::CCommonSettingWizardChildDlg(const FunctionLinks& links, QWidget* parent)
    : CModePage({50, 54, 73}, parent) {
  m_stop = new CStopSettingChildDlg;
  m_direction = new CRunDirectionSettingChildDlg;
  m_brake = new CBrakeSettingChildDlg;
  AddCard(m_brake, QString::fromUtf8("抱闸"));
  AddCard(m_direction, QString::fromUtf8("运行方向"));
  AddCard(m_stop, QString::fromUtf8("停机设定"));
  BuildDiagram(kSteps, kArrows);
  SetLinks({{{1}, [links] { FunctionLinks::Call(links.motorParameters); }},
            {{2}, [links] { FunctionLinks::Call(links.poleIdentify); }},
            {{6}, [links] { FunctionLinks::Call(links.speedJog); }},
            {{3}, ShowTab(0)},
            {{4}, ShowTab(1)},
            {{5}, ShowTab(2)}});
}
