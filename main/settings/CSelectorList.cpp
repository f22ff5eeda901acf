#include "CSelectorList.h"

#include <algorithm>
#include <vector>

#include "CControlServices.h"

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
