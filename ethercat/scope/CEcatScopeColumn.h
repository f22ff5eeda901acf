// The EtherCAT program's controls beside the oscilloscope plot: the
// capture presets, the four channel groups (source, colour, shown, value
// per division, shift, the DI/DO and word-bit buttons), the time axis with
// the interval, and the trigger, single and continuous sampling buttons.
// The channel-width layout comes from the settings file. The shared scope
// view runs the sampling with what this column collects.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "CDriveWindow.h"
#include "IScopeControls.h"
#include "ScopeSettingsFile.h"
#include "ScopeWindowContext.h"

class CColourPicker;
class CNewScopeView;
class CVScope;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CEcatScopeColumn : public QWidget, public IScopeControls, public CDriveWindow {
  Q_OBJECT
 public:
  CEcatScopeColumn(CNewScopeView& view, const ScopeWindowContext& context, CVScope* plot, int points);
  ~CEcatScopeColumn() override;

  // The panel.
  QWidget* Widget() override { return this; }
  bool AtRight() const override { return true; }
  QSize sizeHint() const override;
  std::string GetChannelName(int k) const override;
  const CChannelInfo* GetChannelInfo(int k) const override;
  const CChannelInfo* FindChannelByName(const std::string& name) const override;
  std::vector<CChannelInfo> CatalogueCopy() const override { return m_catalogue; }
  CChannelInfo ChannelOfCode(int code) const override;
  void SelectChannelByCode(int k, int code) override;
  // The colour of channel k's picker.
  uint32_t ChannelColour(int k) const override { return m_colours[size_t(k - 1)]; }
  void EnableSettings(bool on) override;
  void EnableScaleLists(bool on) override;
  CBitChannelSel CollectDIBits() override;
  CBitChannelSel CollectDOBits() override;
  CBitChannelSel BitsForLoadedFile(bool di, int code) const override;
  void AutoScaleChannels() override;
  void SyncScaleLists() override;
  void TakeBaseFrequency(const BaseFrequency* f) override;
  bool CheckFields() override;
  // Reads the base frequency on the column's queue (while connected; a
  // failed read counts as 8000 Hz).
  void ReadBaseFrequency();
  bool IsContinuous() const override { return m_continuous; }
  int Interval() const override;
  void SetInterval(int interval) override;
  double BasePeriodMs() const override { return m_basePeriodMs; }
  void ApplyReadBack(const TriggerReadBack&) override {}
  ScopeCardState CardState() const override;
  std::function<ScopeResult(const ScopeDrive&, CollectedSetup&)> MakeCollector() const override;
  bool PrepareStream(CaptureSetup& setup, int& interval) override;

  // Lookups on the catalogue, the word-bit channels and the bit table.
  int FindChannelIndex(const std::string& name) const;
  int FindBitChannelIndex(const std::string& name) const;
  int GetChannelCode(const std::string& name) const;
  std::string ChannelNameOfCode(int code) const;
  std::string FindChannelNameByAddress(int code) const;

  // The commands of the column.
  void ApplyLayout(int index);
  void OnPreset(int which);  // 0 position, 1 speed, 2 torque
  void OnSource34(int k);    // k = 2 (channel 3) or 3 (channel 4)
  void OnBitButton(int k);
  void OnTrigger();
  void OnSingleSampling();
  void OnContinuousSampling();
  void OnIntervalEdited();
  void OnColourChosen();
  void UpdateCaptions();

  int Layout() const;
  // Whether the layout carries channel k (0-3).
  static bool LayoutUses(int layout, int k);
  // Samples per channel a capture of `points` shows in the layout.
  static int CaptureDepth(int layout, int points);
  // The control with a resource id, for tests.
  QWidget* Control(int id) const;
  static constexpr int kIntervalEdit = 1235;
  QComboBox* SourceList(int k) const { return m_source[size_t(k)]; }
  QComboBox* ScaleList(int k) const { return m_scale[size_t(k)]; }
  const std::vector<CHBit>& BitChannels() const { return m_chBits; }

  // How the modal dialogs run (tests script them); exec() by default.
  std::function<int(QDialog&)> m_runModal;

 signals:
  void TriggerChosen();

 private:
  void BuildControls();
  void FillSourceLists();
  void UpdateChannelControls();
  void LoadSettings();
  // Writes the column's keys of scope.ini; 0, or the errno of the failure.
  int SaveSettings();
  void ShowBaseFrequency(int hz);
  void ShowTimeAxis();
  void Message(const QString& text, const QString& caption) const;
  bool ResolveChannel(int k, CChannelInfo& out) const;
  void RebuildSelection(bool di);
  std::string ConfigPath() const;
  std::string BitTablePath() const;

  CNewScopeView& m_view;
  ScopeWindowContext m_context;
  CVScope* m_plot;
  int m_points;
  std::vector<CChannelInfo> m_catalogue;
  std::vector<CHBit> m_chBits;
  mutable std::array<CChannelInfo, 4> m_resolved{};
  double m_basePeriodMs = 0.125;
  bool m_continuous = false;
  int m_layout = 0;
  std::array<uint32_t, 4> m_colours{};
  std::vector<QWidget*> m_lockedSampling;  // controls disabled while sampling
  std::vector<QWidget*> m_lockedScale;     // scale controls disabled at start and in zoom view
  bool m_scaleLocked = false;
  uint64_t m_bitReads[2] = {0, 0};  // the latest read of the DO (0) and DI (1) names

  QComboBox* m_layoutList = nullptr;
  std::array<QGroupBox*, 4> m_group{};
  std::array<QComboBox*, 4> m_source{};
  std::array<CColourPicker*, 4> m_picker{};
  std::array<QCheckBox*, 4> m_shown{};
  std::array<QPushButton*, 4> m_auto{};
  std::array<QComboBox*, 4> m_scale{};
  std::array<QPushButton*, 4> m_up{}, m_down{};
  std::array<QPushButton*, 2> m_bitButton{};
  QLineEdit* m_interval = nullptr;
  QLabel* m_baseLabel = nullptr;
  QPushButton* m_trigger = nullptr;
  QPushButton* m_single = nullptr;
  QPushButton* m_conti = nullptr;
};
