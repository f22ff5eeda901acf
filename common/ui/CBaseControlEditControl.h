#pragma once
#include "CBaseVariableControl.h"

class CAMSEdit;
class QLabel;

// Parameter-bound control with an edit field and the unit beside it; the
// field is grey while its text is not the parameter's default value.
class CBaseControlEditControl : public CBaseVariableControl {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6186;
  static constexpr uint32_t kDefaultColor = 0xFFFFFF;
  static constexpr uint32_t kChangedColor = 0xA8A8A8;

  explicit CBaseControlEditControl(QWidget* parent = nullptr);

  void CreateAt(const QPoint* position, QWidget* parent) override;
  double GetValue() override;
  void SetValue(double value) override;
  bool TakeWrite(DriveStep* step, QString* error) override;
  DriveStep ReadStep(std::shared_ptr<Reading> reading) const override;
  void ApplyRead(const Reading& reading) override;
  void RefreshFromRecord() override;
  void EnableInput(bool enable);

  CAMSEdit* Edit() const { return m_edit; }
  QLabel* NameLabel() const { return m_nameLabel; }
  QLabel* UnitLabel() const { return m_unitLabel; }
  QString ValueText() const { return m_valueText; }

 private:
  void OnInitDialog();
  void UpdateData(bool save);
  void OnEditChanged();
  void FitUnit();

  QString m_name, m_valueText, m_unitText;
  QLabel* m_nameLabel = nullptr;
  QLabel* m_unitLabel = nullptr;
  CAMSEdit* m_edit = nullptr;
};
