#include "CDlgParamRealData.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <mutex>

#include "CPrompt.h"
#include "CParamTarget.h"
#include "LanguageTexts.h"
#include "ParamLang.h"
#include "RealTimeMonitor.h"
#include "TranslateDialog.h"

struct CDlgParamRealData::Shown {
  std::vector<CDBPARAMETER> Get() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
  }
  void Set(std::vector<CDBPARAMETER> records) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_records = std::move(records);
  }

 private:
  mutable std::mutex m_lock;
  std::vector<CDBPARAMETER> m_records;
};

CDlgParamRealData::CDlgParamRealData(CParamTarget& target, QWidget* parent, const realtimemonitor::MonitorSet& set)
    : QDialog(parent), CDriveWindow(this), m_sys(target), m_set(set), m_shared(std::make_shared<Shown>()) {
  setWindowTitle(QString::fromUtf8("实时监控"));
  SetControlId(this, kTemplateId);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(4);
  QFont big(QString::fromUtf8("黑体"));
  big.setPointSize(26);
  for (int k = 0; k < 3; ++k) {
    auto* group = new QGroupBox(this);
    SetControlId(group, kGroupIds[k]);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(6, 4, 6, 6);
    auto* value = new QLabel(group);
    SetControlId(value, kValueIds[k]);
    value->setFont(big);
    value->setMinimumSize(260, 44);
    QPalette pal = value->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 128, 128));
    value->setPalette(pal);
    auto* list = new QComboBox(group);
    SetControlId(list, kListIds[k]);
    list->setMinimumWidth(260);
    connect(list, &QComboBox::activated, this, [this, k](int index) { OnSelChange(k, index); });
    inner->addWidget(value);
    inner->addWidget(list);
    layout->addWidget(group);
    m_values[static_cast<size_t>(k)] = value;
    m_lists[static_cast<size_t>(k)] = list;
    m_groups[static_cast<size_t>(k)] = group;
  }
  OnInitDialog();
}

// The queue, released with the window, ends the pass.
CDlgParamRealData::~CDlgParamRealData() = default;

void CDlgParamRealData::OnInitDialog() {
  for (QComboBox* list : m_lists) list->clear();
  m_monitorRecords = realtimemonitor::MonitorRecords(m_sys, m_set);
  const std::vector<CDBPARAMETER> shown = realtimemonitor::DefaultRecords(m_monitorRecords, m_set);
  m_shown = shown;
  ShareShown();
  if (shown.size() != 3) {
    // The lists stay empty; the fields that were found are still refreshed.
    CPrompt::Instance()->Show(this, LangText(GetLangString("IDS_DlgParamRealData_1")), QString(), CPrompt::kOk, CPrompt::kNoIcon);
    return;
  }
  const bool linear = m_sys.LinearDirectDrive() != 0;
  for (size_t i = 0; i < m_monitorRecords.size(); ++i) {
    const QString item = QString::fromStdString(realtimemonitor::ItemText(m_monitorRecords[i], linear));
    for (int k = 0; k < 3; ++k) {
      m_lists[static_cast<size_t>(k)]->addItem(item);
      if (m_monitorRecords[i].NUM == shown[static_cast<size_t>(k)].NUM)
        m_lists[static_cast<size_t>(k)]->setCurrentIndex(static_cast<int>(i));
    }
  }
  for (QComboBox* list : m_lists) list->view()->setMinimumWidth(list->minimumWidth() + 30);
}

void CDlgParamRealData::OnSelChange(int k, int index) {
  if (index < 0 || index >= static_cast<int>(m_monitorRecords.size())) return;
  if (k < 0 || k >= static_cast<int>(m_shown.size())) return;
  m_shown[static_cast<size_t>(k)] = m_monitorRecords[static_cast<size_t>(index)];
  ShareShown();
}

void CDlgParamRealData::ShareShown() { m_shared->Set(m_shown); }

std::vector<CDBPARAMETER> CDlgParamRealData::ShownRecords() const { return m_shown; }

std::vector<std::string> CDlgParamRealData::ShownCodes() const {
  std::vector<std::string> codes;
  for (const CDBPARAMETER& r : m_shown) codes.push_back(r.NUM);
  return codes;
}

void CDlgParamRealData::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  StartWatching();
}

void CDlgParamRealData::hideEvent(QHideEvent* event) {
  m_polling = false;
  StopWatch();
  QDialog::hideEvent(event);
}

void CDlgParamRealData::StartWatching() {
  if (m_polling) return;
  m_polling = true;
  // The pass sees the snapshot and the drive only; the texts reach the
  // window as a report, and only while it exists.
  StartWatch(
      [this, shared = m_shared, target = &m_sys, tries = m_set.tries](const Context& ctx) {
        std::vector<std::string> codes, texts;
        for (const CDBPARAMETER& record : shared->Get()) {
          if (ctx.Interrupted()) return 0;
          codes.push_back(record.NUM);
          texts.push_back(realtimemonitor::ReadValueText(record, *target, tries));
        }
        ctx.Report([this, codes, texts] { ShowTexts(codes, texts); });
        return 0;
      },
      {}, kRefreshMs);
}

void CDlgParamRealData::ShowTexts(const std::vector<std::string>& codes, const std::vector<std::string>& texts) {
  // A read that failed empties the field, or keeps its last text where the
  // program's set says so.
  for (size_t k = 0; k < texts.size() && k < m_values.size() && k < m_shown.size(); ++k) {
    if (codes[k] != m_shown[k].NUM || (texts[k].empty() && m_set.failedReadKeepsText)) continue;
    m_values[k]->setText(QString::fromStdString(texts[k]));
  }
}
