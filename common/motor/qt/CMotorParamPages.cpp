#include "CMotorParamPages.h"

namespace {
using F = MotorParamField;
}  // namespace

MotorParamPageConfig CDDLMotorParamSettingDlg::Config(MotorWizardForm form) {
  MotorParamPageConfig c;
  c.templateId = 6052;
  if (form == MotorWizardForm::kQuillfen) {
    c.fields = {{6485, "连续电流", "P0011"},         {6487, "连续推力", "P0013"},
                {6489, "峰值电流", "P0015"},         {6491, "最大速度", "P0018"},
                {6493, "动子质量", "P0019"},         {6495, "电机电阻(l - l)", "P0022", F::kLineResistance},
                {6497, "电机电感(l - l)", "P0023", F::kLineInductance}, {6504, "电机极距N-N", "P0029"}};
    c.checks = {{"P0011", 0}, {"P0013", 1}, {"P0015", 2}, {"P0018", 3}, {"P0017", 3},
                {"P0019", 4}, {"P0022", 5}, {"P0023", 6}, {"P0024", 6}, {"P0029", 7}};
    c.collect = {{"P0011", 0}, {"P0013", 1}, {"P0015", 2}, {"P0017", 3}, {"P0018", 3},
                 {"P0019", 4}, {"P0022", 5}, {"P0023", 6}, {"P0024", 6}, {"P0029", 7}};
    c.identifyChecks = c.identifyWrites = {{"P0011", 0}, {"P0015", 2}};
    return c;
  }
  c.fields = {{6485, "连续电流", "P0011"},  {6489, "峰值电流", "P0015"},
              {6487, "连续推力", "P0013"},  {6491, "最大速度", "P0018"},
              {6498, "额定速度", "P0017"},  {6493, "动子质量", "P0019"},
              {6504, "电机极距N-N", "P0029"}, {6505, "反电势常数", "P0025"},
              {6495, "相间电阻(线电阻)", "P0022", F::kLineResistance},
              {6497, "相间电感(线电感)", "P0023", F::kLineInductance}};
  c.checks = {{"P0011", 0}, {"P0013", 2}, {"P0015", 1}, {"P0018", 3}, {"P0017", 4}, {"P0019", 5},
              {"P0022", 8}, {"P0023", 9}, {"P0025", 7}, {"P0024", 9}, {"P0029", 6}};
  c.collect = {{"P0011", 0}, {"P0013", 2}, {"P0015", 1}, {"P0017", 4}, {"P0018", 3}, {"P0025", 7},
               {"P0019", 5}, {"P0022", 8}, {"P0023", 9}, {"P0024", 9}, {"P0029", 6}};
  c.identifyChecks = c.identifyWrites = {{"P0011", 0}, {"P0015", 1}};
  return c;
}

CDDLMotorParamSettingDlg::CDDLMotorParamSettingDlg(MotorWizardForm form, QWidget* parent)
    : CMotorParamPage(Config(form), parent) {}

MotorParamPageConfig CDDRMotorParamSettingDlg::Config() {
  MotorParamPageConfig c;
  c.templateId = 6811;
  c.fields = {{6813, "连续电流", "P0011"},
              {6814, "连续扭矩", "P0013"},
              {6815, "峰值扭矩", "P0015"},
              {6816, "额定转速", "P0017"},
              {6817, "最大转速", "P0018"},
              {6507, "反电势常数(线)", "P0025"},
              {6508, "反电势常数(相)", "", F::kPhaseBackEmf},
              {6818, "极对数", "P0021"},
              {6505, "转动惯量", "P0019"},
              {6819, "相间电阻(线电阻)", "P0022", F::kLineResistance},
              {6820, "相间电感(线电感)", "P0023", F::kLineInductance}};
  c.checks = {{"P0011", 0}, {"P0013", 1}, {"P0015", 2}, {"P0017", 3}, {"P0018", 4},
              {"P0025", 5}, {"P0021", 7}, {"P0019", 8}, {"P0022", 9}, {"P0023", 10}};
  c.collect = {{"P0011", 0}, {"P0013", 1}, {"P0015", 2}, {"P0017", 3}, {"P0018", 4}, {"P0025", 5},
               {"P0021", 7}, {"P0019", 8}, {"P0022", 9}, {"P0023", 10}, {"P0024", 10}};
  c.identifyChecks = {{"P0011", 0}, {"P0013", 1}, {"P0015", 2}};
  c.identifyWrites = {{"P0011", 0}, {"P0013", 1}, {"P0015", 2}, {"P0017", 3}, {"P0018", 4},
                      {"P0025", 5}, {"P0021", 7}, {"P0019", 8}, {"P0022", 9}, {"P0023", 10}};
  return c;
}

CDDRMotorParamSettingDlg::CDDRMotorParamSettingDlg(QWidget* parent) : CMotorParamPage(Config(), parent) {}
