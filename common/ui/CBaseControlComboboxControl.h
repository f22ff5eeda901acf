#pragma once
#include "CBaseVariableControl.h"

class QComboBox;
class QLabel;

// Parameter-bound control showing the parameter's options in a drop-down list.
class CBaseControlComboboxControl : public CBaseVariableControl {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6819;

  explicit CBaseControlComboboxControl(QWidget* parent = nullptr);

  void BindParameter(const std::string& code) override;
  void CreateAt(const QPoint* position, QWidget* parent) override;
  double GetValue() override;
  void SetValue(double value) override;
  bool TakeWrite(DriveStep* step, QString* error) override;
  DriveStep ReadStep(std::shared_ptr<Reading> reading) const override;
  void ApplyRead(const Reading& reading) override;
  void RefreshFromRecord() override;
  void EnableInput(bool enable);

  QComboBox* Combo() const { return m_combo; }
  QLabel* NameLabel() const { return m_nameLabel; }

 private:
  void OnInitDialog();
  void SelectValue(int64_t value);

  std::string m_lookupCode;
  QString m_name;
  QLabel* m_nameLabel = nullptr;
  QComboBox* m_combo = nullptr;
};
