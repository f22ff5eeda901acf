#pragma once
#include <QDialog>
#include <vector>

#include "CGlbError.h"

class CErrorDetailChildDlg;
class CErrorDictionary;
class QComboBox;

// The fault dictionary browser: a device model, one of its faults, and the
// fault's details, without a drive.
class CErrorDictionaryDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 6133;

  CErrorDictionaryDlg(const CErrorDictionary& dictionary, QWidget* parent = nullptr);

  void OnDeviceChange();
  void OnFaultChange();

  QComboBox* DeviceBox() const { return m_devices; }
  QComboBox* FaultBox() const { return m_faultBox; }
  CErrorDetailChildDlg* Panel() const { return m_panel; }

 private:
  const CErrorDictionary& m_dictionary;
  QComboBox* m_devices = nullptr;
  QComboBox* m_faultBox = nullptr;
  CErrorDetailChildDlg* m_panel = nullptr;
  std::vector<CGlbError> m_faults;
};
