#include "CSelectorList.h"

#include <algorithm>
#include <vector>

#include "CControlServices.h"
#include "CInterfaceModbusRtu.h"

CSelectorList::CSelectorList(const std::string& code, QWidget* parent) : QComboBox(parent), m_code(code) { Fill(); }

void CSelectorList::Fill() {
  CDBPARAMETER rec;
  if (!CControlServices::Instance().FindParameter(m_code, rec)) return;
  clear();
  std::vector<std::pair<QString, int64_t>> entries;
  for (const CSelectVal& o : rec.Options) entries.push_back({QString::fromStdString(o.text), o.value});
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [text, value] : entries) addItem(text, QVariant::fromValue<qlonglong>(value));
  SelectValue(rec.CurValue);
}

void CSelectorList::SelectValue(int64_t value) {
  setCurrentIndex(findData(QVariant::fromValue<qlonglong>(value)));
}

int64_t CSelectorList::Value() const { return currentIndex() < 0 ? -1 : currentData().toLongLong(); }

bool CSelectorList::ReadRegister(uint16_t reg) {
  CInterfaceModbusRtu* drive = CControlServices::Instance().Drive();
  uint32_t v = 0;
  if (!drive || !drive->ReadRegister16(reg, v, 10)) return false;
  SelectValue(v);
  return true;
}

bool CSelectorList::WriteParameter() const {
  if (currentIndex() < 0) return false;
  return CControlServices::Instance().WriteParamValue(m_code, static_cast<double>(Value())) != 0;
}
