#include "CPulseSettingWizardChildDlg.h"

#include "CFilterParamSettingChildDlg.h"
#include "CFrequencyOutputSettingChildDlg.h"
#include "CGearRateSettingChildDlg.h"
#include "CPulseSourceSettingChildDlg.h"

namespace {
using B = CModeDiagram;
const std::vector<CModeDiagram::Block> kBlocks = {
    {"输入", B::kTerminal, 20, 40, 120, 40, false},        {"PAO/PBO/PZO", B::kTerminal, 20, 230, 120, 40, false},
    {"分频输出>>", B::kBox, 320, 230, 120, 40, true},       {"编码器输出", B::kLabel, 500, 230, 100, 40, false},
    {"CN3", B::kLabel, 180, 45, 40, 30, false},              {"IO配置>>", B::kBox, 140, 120, 120, 40, true},
    {"指令来源>>", B::kBox, 250, 40, 120, 40, true},        {"电子齿轮比>>", B::kBox, 400, 40, 120, 40, true},
    {"指令滤波>>", B::kBox, 560, 40, 120, 40, true},        {"位置环>>", B::kBox, 720, 40, 120, 40, true},
    {"速度环>>", B::kBox, 880, 40, 120, 40, true},          {"电流环>>", B::kBox, 1040, 40, 120, 40, true},
    {"回零>>", B::kBox, 1040, 120, 120, 40, true},          {"CN4", B::kLabel, 1200, 125, 40, 30, false},
    {"d/dt", B::kBox, 1080, 180, 40, 40, false},             {"M", B::kCircle, 1200, 40, 40, 40, false},
    {"UVW", B::kLabel, 1140, 5, 50, 30, false},              {"脉冲同步", B::kLabel, 340, 120, 100, 40, false},
};
const std::vector<CModeDiagram::Connector> kConnectors = {
    {1, B::kCentre, 5, B::kLeft},
    {6, B::kTop, 5, B::kBottom},
    {3, B::kLeft, 2, B::kRight},
    {5, B::kRight, 7, B::kLeft},
    {7, B::kCentre, 8, B::kLeft},
    {7, B::kCentre, 9, B::kLeft, {}, true, "ddd", QColor(72, 61, 139)},
    {9, B::kCentre, 10, B::kLeft},
    {10, B::kCentre, 11, B::kLeft},
    {11, B::kRight, 12, B::kLeft},
    {12, B::kCentre, 16, B::kLeft},
    {16, B::kCentre, 14, B::kTop},
    {13, B::kCentre, 14, B::kLeft},
    {16, B::kTop, 12, B::kTop, {{1220, 10}, {1100, 10}}},
    {14, B::kBottom, 15, B::kRight, {{1220, 200}}},
    {15, B::kLeft, 11, B::kBottom, {{940, 200}}},
    {14, B::kBottom, 3, B::kRight, {{1220, 250}}},
    {7, B::kRight, 3, B::kTop, {{380, 60}}},
    {14, B::kBottom, 10, B::kBottom, {{1220, 230}, {780, 230}}},
};
}  // namespace

CPulseSettingWizardChildDlg::CPulseSettingWizardChildDlg(const FunctionLinks& links, QWidget* parent)
    : CModePage({153, 161, 180}, parent) {
  m_source = new CPulseSourceSettingChildDlg(links);
  m_gear = new CGearRateSettingChildDlg;
  m_filter = new CFilterParamSettingChildDlg;
  m_output = new CFrequencyOutputSettingChildDlg;
  AddCard(m_source, QString::fromUtf8("指令来源设置"));
  AddCard(m_gear, QString::fromUtf8("齿轮比设置"));
  AddCard(m_filter, QString::fromUtf8("指令滤波设置"));
  AddCard(m_output, QString::fromUtf8("分频输出设置"));
  BuildDiagram(kBlocks, kConnectors);
  SetLinks({{{7}, ShowTab(0)},
            {{8}, ShowTab(1)},
            {{9}, ShowTab(2)},
            {{3}, ShowTab(3)},
            {{6}, [links] { FunctionLinks::Call(links.showDigitalIo); }},
            {{13}, [links] { FunctionLinks::Call(links.homing); }},
            {{10, 11, 12}, [links] { FunctionLinks::Call(links.tune); }}});
}
