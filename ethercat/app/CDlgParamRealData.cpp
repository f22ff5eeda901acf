#include "CDlgParamRealData.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "CPrompt.h"
#include "CThread.h"
#include "EcatSysParam.h"
#include "LanguageTexts.h"

namespace ecat {

namespace {
const char* const kCodes[] = {"P0918", "P0920", "P0934", "P0917", "P0936", "P0922", "P0912", "P0910"};
const char* const kStartCodes[] = {"P0918", "P0936", "P0912"};
}  // namespace

std::string CDlgParamRealData::BinaryText(int64_t raw, int width) {
  uint64_t bits = static_cast<uint64_t>(raw);
  if (raw < 0) bits &= width >= 64 ? ~0ull : ((1ull << (width > 0 ? width : 32)) - 1);
  std::string digits;
  for (; bits != 0; bits >>= 1) digits.push_back(bits & 1 ? '1' : '0');
  while (digits.size() < 10) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string CDlgParamRealData::ValueText(const CGlobalVariable& entry, int64_t raw) {
  if (entry.m_strCode == "P0918" || entry.m_strCode == "P0920") return BinaryText(raw, entry.m_nWidth);
  return entry.RawToText(raw);
}

CDlgParamRealData::CDlgParamRealData(CSysParam& sys, QWidget* parent) : QDialog(parent), m_sys(sys) {
  setWindowTitle(QStringLiteral("实时监控"));
  setObjectName(QStringLiteral("175"));
  auto* layout = new QVBoxLayout(this);
  QFont big(QStringLiteral("黑体"));
  big.setPointSize(26);
  for (int k = 0; k < kBlocks; ++k) {
    auto* box = new QGroupBox(this);
    box->setObjectName(QString::number(1172 + k));
    auto* inner = new QVBoxLayout(box);
    auto* value = new QLabel(box);
    value->setObjectName(QString::number(kValueIds[k]));
    value->setFont(big);
    value->setAlignment(Qt::AlignCenter);
    value->setMinimumHeight(48);
    QPalette pal = value->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 128, 128));
    value->setPalette(pal);
    auto* list = new QComboBox(box);
    list->setObjectName(QString::number(kListIds[k]));
    inner->addWidget(value);
    inner->addWidget(list);
    layout->addWidget(box);
    m_values[static_cast<size_t>(k)] = value;
    m_lists[static_cast<size_t>(k)] = list;
  }

  // The candidates of the slave selected now.
  m_module = sys.GetSelectedModule();
  const CGlobalModule* dictionary = m_module ? m_module->GetDictionary() : nullptr;
  for (const char* code : kCodes)
    if (CGlobalVariable* v = FindGlobalVariable(code, dictionary)) m_candidates.push_back(v);
  std::vector<CGlobalVariable*> chosen;
  for (CGlobalVariable* v : m_candidates)
    for (const char* code : kStartCodes)
      if (v->m_strCode == code) chosen.push_back(v);
  for (size_t k = 0; k < chosen.size() && k < kBlocks; ++k) m_shown[k] = chosen[k];
  if (chosen.size() == kBlocks) {
    for (int k = 0; k < kBlocks; ++k) {
      QComboBox* list = m_lists[static_cast<size_t>(k)];
      for (CGlobalVariable* v : m_candidates)
        list->addItem(QString::fromStdString(v->GetName() + "[" + v->GetUnitName() + "]"));
      list->setCurrentIndex(static_cast<int>(std::find(m_candidates.begin(), m_candidates.end(), chosen[static_cast<size_t>(k)]) -
                                             m_candidates.begin()));
      connect(list, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, k](int i) { OnSelectionChanged(k, i); });
    }
  } else {
    CPrompt::Instance()->Show(this, QString::fromStdString(GetLangString("IDS_DlgParamRealData_1")), QString(),
                              CPrompt::kOk, CPrompt::kNoIcon);
  }

  m_worker = std::make_unique<CThread>();
  m_worker->m_pCustomData = this;
  m_worker->m_dwExitTimeout = 2000;
  m_worker->Start([this](CThread* thread) {
    while (thread->WaitQuit(1000)) ReadOnce();
  });
}

CDlgParamRealData::~CDlgParamRealData() { m_worker.reset(); }

CGlobalVariable* CDlgParamRealData::Shown(int block) const {
  std::lock_guard<std::mutex> lock(m_shownLock);
  return m_shown[static_cast<size_t>(block)];
}

void CDlgParamRealData::OnSelectionChanged(int block, int index) {
  std::lock_guard<std::mutex> lock(m_shownLock);
  m_shown[static_cast<size_t>(block)] =
      index >= 0 && index < static_cast<int>(m_candidates.size()) ? m_candidates[static_cast<size_t>(index)] : nullptr;
}

void CDlgParamRealData::ReadOnce() {
  for (int k = 0; k < kBlocks; ++k) {
    const CGlobalVariable* v = Shown(k);
    auto master = m_sys.GetMaster();
    if (v == nullptr || !master) continue;
    int r = 0;
    int64_t raw = 0;
    const auto address = static_cast<uint16_t>(v->m_nAddress);
    if (v->m_nWidth == 16) {
      if (!master->ReadRegister16(m_sys.m_nStation, address, r, 1)) continue;
      raw = v->m_bSign ? static_cast<int16_t>(r) : static_cast<int64_t>(static_cast<uint16_t>(r));
    } else if (v->m_nWidth == 32) {
      if (!master->ReadRegister32(m_sys.m_nStation, address, r, m_sys.m_nWordOrder, 1)) continue;
      raw = v->m_bSign ? static_cast<int32_t>(r) : static_cast<int64_t>(static_cast<uint32_t>(r));
    } else {
      continue;
    }
    QMetaObject::invokeMethod(this, "ShowText", Qt::QueuedConnection, Q_ARG(int, k),
                              Q_ARG(QString, QString::fromStdString(ValueText(*v, raw))));
  }
}

void CDlgParamRealData::ShowText(int block, const QString& text) { m_values[static_cast<size_t>(block)]->setText(text); }

}  // namespace ecat
