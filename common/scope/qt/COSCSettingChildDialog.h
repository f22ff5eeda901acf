// The scope settings card along the bottom of the oscilloscope view: the
// sampling template, the four channels from the drive's catalogue, the DI
// and DO bits, per-channel scale, shift and visibility; and the method,
// interval and trigger group. It holds choices and starts nothing; its own
// reads (the base frequency, the bit rows' function texts) go on its queue.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "CDriveWindow.h"
#include "IScopeControls.h"
#include "ScopeRegisters.h"
#include "ScopeSetup.h"
#include "ScopeTriggerSettings.h"
#include "ScopeTypes.h"
#include "ScopeWindowContext.h"
#include "TCard.h"

class CVScope;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

class COSCSettingChildDialog : public TCard, public IScopeControls, public CDriveWindow {
  Q_OBJECT
 public:
  // Ids of the typed fields.
  enum : int { kLevelAEdit = 1046, kLevelBEdit = 1047, kPercentEdit = 1048, kIntervalEdit = 1049 };

  COSCSettingChildDialog(const ScopeWindowContext& context, CVScope* plot, int points, QWidget* parent);
  ~COSCSettingChildDialog() override;

  QWidget* Widget() override { return this; }
  std::string GetChannelName(int channel) const override;
  const CChannelInfo* GetChannelInfo(int channel) const override;
  void SelectChannelByCode(int channel, int code) override;
  void EnableSettings(bool on) override;
  void EnableScaleLists(bool on) override;
  CBitChannelSel CollectDIBits() override;
  CBitChannelSel CollectDOBits() override;
  void AutoScaleChannels() override;
  void SyncScaleLists() override;
  const CChannelInfo* FindChannelByName(const std::string& name) const override;
  void ApplyTemplate(int index);
  void RefillBitList(bool di);
  static void FitBitList(QListWidget* list);
  void RebuildTriggerSources();
  void TakeBaseFrequency(const BaseFrequency* f) override;
  bool CheckFields() override;
  // What the set-up collection reads: channels, interval, period and trigger.
  ScopeCardState CardState() const override;
  bool IsContinuous() const override;
  void SetContinuous(bool on);
  int TemplateIndex() const;
  static constexpr int kPositioningTemplate = 4;  // "定位时长测量"
  int Interval() const override;
  void FocusInterval() override;
  bool PositioningTemplate() const override { return TemplateIndex() == kPositioningTemplate; }
  void SetInterval(int interval) override;
  double BasePeriodMs() const override { return m_basePeriodMs; }
  void ApplyReadBack(const TriggerReadBack& trigger) override;
  const std::vector<CChannelInfo>& Catalogue() const { return m_catalogue; }
  std::vector<CChannelInfo> CatalogueCopy() const override { return m_catalogue; }

  // Controls, for the view and the tests.
  QComboBox* ChannelList(int k) const { return m_channel[size_t(k)]; }
  QComboBox* ScaleList(int k) const { return m_scale[size_t(k)]; }
  QCheckBox* VisibleBox(int k) const { return m_visible[size_t(k)]; }
  QPushButton* ShiftUp(int k) const { return m_up[size_t(k)]; }
  QPushButton* ShiftDown(int k) const { return m_down[size_t(k)]; }
  QListWidget* BitList(bool di) const { return di ? m_diList : m_doList; }
  QListWidget* TemplateList() const { return m_templates; }
  QRadioButton* TriggeredRadio() const { return m_triggered; }
  QRadioButton* ContinuousRadio() const { return m_continuous; }
  QComboBox* SourceList(int t) const { return t == 0 ? m_sourceA : m_sourceB; }
  QLineEdit* LevelEdit(int t) const { return t == 0 ? m_levelA : m_levelB; }
  QLineEdit* PercentEdit() const { return m_percent; }
  QComboBox* LogicList() const { return m_logic; }

 signals:
  void BitTextsRead(bool di);  // a bit list got its function texts

 private:
  void OnBitTexts(bool di, const std::vector<std::string>& texts, const std::vector<int>& values);
  void BuildControls();
  void ShowBaseFrequency(const BaseFrequency& f);
  void OnChannel34Changed(int k);
  void OnScaleChanged(int k);
  void OnShift(int k, int direction);
  void OnVisible(int k);
  void OnLogicChanged();
  void OnSourceChanged(int t);
  void OnMethodChanged();
  void EnableTriggerControls();

  ScopeWindowContext m_context;
  CVScope* m_plot;
  int m_points;
  std::vector<CChannelInfo> m_catalogue;
  CBitChannelSel m_diSel, m_doSel;
  std::vector<int> m_doValues;  // item data of the DO rows (-1: not read)
  double m_basePeriodMs = 0.125;
  int m_storedSource[2] = {0, 0};
  uint64_t m_bitReads[2] = {0, 0};  // the latest read of the DO (0) and DI (1) rows' texts

  QListWidget* m_templates = nullptr;
  std::array<QLabel*, 4> m_swatch{};
  std::array<QComboBox*, 4> m_channel{};
  std::array<QCheckBox*, 4> m_visible{};
  std::array<QComboBox*, 4> m_scale{};
  std::array<QPushButton*, 4> m_up{}, m_down{};
  QPushButton* m_diButton = nullptr;
  QPushButton* m_doButton = nullptr;
  QListWidget* m_diList = nullptr;
  QListWidget* m_doList = nullptr;
  QComboBox* m_logic = nullptr;
  QComboBox* m_sourceA = nullptr;
  QComboBox* m_sourceB = nullptr;
  QComboBox* m_conditionA = nullptr;
  QComboBox* m_conditionB = nullptr;
  QLineEdit* m_levelA = nullptr;
  QLineEdit* m_levelB = nullptr;
  QLineEdit* m_percent = nullptr;
  QRadioButton* m_triggered = nullptr;
  QRadioButton* m_continuous = nullptr;
  QLineEdit* m_interval = nullptr;
  QLabel* m_baseLabel = nullptr;
  QLabel* m_rangeLabel = nullptr;
};
