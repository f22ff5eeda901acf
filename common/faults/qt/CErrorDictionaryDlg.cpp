#include "CErrorDictionaryDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "CErrorDetailChildDlg.h"
#include "CErrorDictionary.h"
#include "TranslateDialog.h"

CErrorDictionaryDlg::CErrorDictionaryDlg(const CErrorDictionary& dictionary, QWidget* parent)
    : QDialog(parent), m_dictionary(dictionary) {
  SetControlId(this, kTemplateId);
  setWindowTitle(QString::fromUtf8("故障字典"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  m_devices = new QComboBox(this);
  SetControlId(m_devices, 6350);
  m_devices->setMinimumWidth(220);
  m_faultBox = new QComboBox(this);
  SetControlId(m_faultBox, 6360);
  m_faultBox->setMinimumWidth(320);
  row->addWidget(m_devices);
  row->addWidget(m_faultBox, 1);
  layout->addLayout(row);
  m_panel = new CErrorDetailChildDlg(m_dictionary, this);
  layout->addWidget(m_panel, 1);
  m_panel->show();
  resize(760, 460);

  std::vector<std::string> names;
  m_dictionary.GetDeviceNames(names);
  for (const std::string& n : names) m_devices->addItem(QString::fromStdString(n));
  if (m_devices->count() > 0) m_devices->setCurrentIndex(0);
  connect(m_devices, &QComboBox::activated, this, &CErrorDictionaryDlg::OnDeviceChange);
  connect(m_faultBox, &QComboBox::activated, this, &CErrorDictionaryDlg::OnFaultChange);
  OnDeviceChange();
}

void CErrorDictionaryDlg::OnDeviceChange() {
  if (m_devices->currentIndex() < 0) return;
  m_faults.clear();
  m_dictionary.GetDeviceFaults(m_devices->currentText().toStdString(), m_faults);
  m_faultBox->clear();
  // Sorted by the item text; each item keeps the index of its record.
  std::vector<std::pair<QString, int>> items;
  for (size_t i = 0; i < m_faults.size(); ++i)
    items.emplace_back(QString("[%1][%2]").arg(QString::fromStdString(m_faults[i].GetCode()),
                                               QString::fromStdString(m_faults[i].GetMainName())),
                       static_cast<int>(i));
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [text, index] : items) m_faultBox->addItem(text, index);
  if (m_faultBox->count() > 0) {
    m_faultBox->setCurrentIndex(0);
    OnFaultChange();
  }
}

void CErrorDictionaryDlg::OnFaultChange() {
  if (m_faultBox->currentIndex() < 0) return;
  const int index = m_faultBox->currentData().toInt();
  if (index >= 0 && index < static_cast<int>(m_faults.size())) m_panel->ShowRecord(m_faults[static_cast<size_t>(index)]);
}
