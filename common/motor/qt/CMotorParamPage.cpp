#include "CMotorParamPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "CLabel.h"
#include "CMotorSetupWizardDialog.h"
#include "CNumberText.h"
#include "MotorWizardValues.h"
#include "ResistanceIdentify.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
const MotorLink& NoLink() {
  static const MotorLink link;
  return link;
}
}  // namespace

CMotorParamPage::CMotorParamPage(MotorParamPageConfig config, QWidget* parent)
    : CBaseDialog(parent), CDriveWindow(this), m_config(std::move(config)), m_texts(m_config.fields.size()) {
  setObjectName(QString::number(m_config.templateId));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(U("电机参数配置"), this);
  auto* grid = new QGridLayout(group);
  auto* rl = new QGroupBox(U("电阻电感"), this);
  auto* rlGrid = new QGridLayout(rl);
  int row = 0, rlRow = 0;
  for (size_t i = 0; i < m_config.fields.size(); ++i) {
    const MotorParamField& f = m_config.fields[i];
    const bool line = f.kind == MotorParamField::kLineResistance || f.kind == MotorParamField::kLineInductance;
    QWidget* box = line ? static_cast<QWidget*>(rl) : group;
    QGridLayout* g = line ? rlGrid : grid;
    int& r = line ? rlRow : row;
    QWidget* caption;
    if (f.code == "P0025" && m_config.templateId == 6811) {
      m_lineEmf = new QRadioButton(U(f.caption), box);
      m_lineEmf->setObjectName("6875");
      caption = m_lineEmf;
    } else if (f.kind == MotorParamField::kPhaseBackEmf) {
      m_phaseEmf = new QRadioButton(U(f.caption), box);
      m_phaseEmf->setObjectName("6876");
      caption = m_phaseEmf;
    } else {
      caption = new QLabel(U(f.caption), box);
    }
    auto* edit = Add(f.id, new QLineEdit(box));
    edit->setObjectName(QString::number(f.id));
    auto* unit = new QLabel(f.kind == MotorParamField::kPhaseBackEmf ? U("Vrms/(rad/s)") : QString(), box);
    g->addWidget(caption, r, 0);
    g->addWidget(edit, r, 1);
    g->addWidget(unit, r, 2);
    g->setColumnStretch(1, 1);
    ++r;
    m_edits.push_back(edit);
    m_units.push_back(unit);
    if (f.kind == MotorParamField::kPhaseBackEmf || f.code == "P0025")
      connect(edit, &QLineEdit::textEdited, this, [this, i] { OnBackEmfEdited(static_cast<int>(i)); });
  }
  m_identify = new QPushButton(U("自动辨识电感\\电阻"), rl);
  m_identify->setObjectName(QString::number(kIdentifyId));
  m_identify->setAutoDefault(false);
  connect(m_identify, &QPushButton::clicked, this, &CMotorParamPage::OnIdentify);
  rlGrid->addWidget(m_identify, 0, 3, 2, 1);
  rlGrid->addWidget(new QLabel(U("注：线电阻 = 2 * P0022; 线电感 = 2 * P0023 = 2 * P0024"), rl), rlRow, 0, 1, 4);
  top->addWidget(group);
  top->addWidget(rl);
  auto* warning = new CLabel(this);
  warning->setObjectName("6625");
  warning->setText(U("初次安装， 请务必按照本向导正确设置相关电机参数，否则会导致飞车等故障。"));
  warning->SetTextColor(QColor(255, 0, 0));
  warning->setWordWrap(true);
  top->addWidget(warning);
  top->addStretch(1);
  if (m_lineEmf) {
    m_lineEmf->setChecked(true);
    auto sync = [this] {
      for (size_t i = 0; i < m_config.fields.size(); ++i) {
        if (m_config.fields[i].code == "P0025") m_edits[i]->setEnabled(m_lineEmf->isChecked());
        if (m_config.fields[i].kind == MotorParamField::kPhaseBackEmf) m_edits[i]->setEnabled(!m_lineEmf->isChecked());
      }
    };
    connect(m_lineEmf, &QRadioButton::clicked, this, sync);
    connect(m_phaseEmf, &QRadioButton::clicked, this, sync);
    sync();
  }
}

CMotorParamPage::~CMotorParamPage() { StopMonitor(); }

const MotorLink& CMotorParamPage::Link() const { return m_owner ? m_owner->Context().link : NoLink(); }

QLineEdit* CMotorParamPage::Field(int id) const {
  for (size_t i = 0; i < m_config.fields.size(); ++i)
    if (m_config.fields[i].id == id) return m_edits[i];
  return nullptr;
}

void CMotorParamPage::ReadFromDrive(const MotorLink& link) {
  for (size_t i = 0; i < m_config.fields.size(); ++i) {
    const MotorParamField& f = m_config.fields[i];
    double v = 0;
    if (f.kind == MotorParamField::kParameter) {
      link.ReadText(f.code, m_texts[i], 10);
    } else if (f.kind == MotorParamField::kLineResistance) {
      if (link.ReadValue(f.code, v, 10)) m_texts[i] = numtext::Format("%.3f", 2 * v);
    } else if (f.kind == MotorParamField::kLineInductance) {
      if (link.ReadValue(f.code, v, 10)) m_texts[i] = numtext::Format("%.2f", 2 * v);
    }
  }
}

void CMotorParamPage::UpdateControls() {
  for (size_t i = 0; i < m_edits.size(); ++i) {
    m_edits[i]->setText(Q(m_texts[i]));
    if (m_config.fields[i].kind != MotorParamField::kPhaseBackEmf)
      m_units[i]->setText(Q(motor::RangeText(Link(), m_config.fields[i].code)));
  }
}

void CMotorParamPage::TakeTexts() {
  for (size_t i = 0; i < m_edits.size(); ++i) m_texts[i] = m_edits[i]->text().toStdString();
}

double CMotorParamPage::Value(const MotorFieldUse& use) const {
  const MotorParamField& f = m_config.fields[static_cast<size_t>(use.field)];
  const double v = motorwizard::FieldNumber(m_texts[static_cast<size_t>(use.field)]);
  const bool line = f.kind == MotorParamField::kLineResistance || f.kind == MotorParamField::kLineInductance;
  return line ? v / 2 : v;
}

void CMotorParamPage::OnBackEmfEdited(int field) {
  const MotorParamField& f = m_config.fields[static_cast<size_t>(field)];
  const QString text = m_edits[static_cast<size_t>(field)]->text();
  if (!m_lineEmf || text.isEmpty()) return;
  // A text that is no number gives the other form no value (never the
  // conversion of 0); the typed field is refused with its message at 下一步.
  double v = 0;
  const bool number = typednum::Decimal(text, &v);
  for (size_t i = 0; i < m_config.fields.size(); ++i) {
    const MotorParamField& other = m_config.fields[i];
    if (f.code == "P0025" && m_lineEmf->isChecked() && other.kind == MotorParamField::kPhaseBackEmf)
      m_edits[i]->setText(number ? Q(motorwizard::LineToPhaseText(v)) : QString());
    if (f.kind == MotorParamField::kPhaseBackEmf && !m_lineEmf->isChecked() && other.code == "P0025")
      m_edits[i]->setText(number ? Q(motorwizard::PhaseToLineText(v)) : QString());
  }
}

void CMotorParamPage::StopMonitor() {
  m_identifying = false;
  StopWatch();
}

bool CMotorParamPage::NumbersIn(const std::vector<MotorFieldUse>& uses) {
  for (const MotorFieldUse& use : uses) {
    double v = 0;
    if (!NumberOf(m_config.fields[static_cast<size_t>(use.field)].id, v)) return false;
  }
  return true;
}

bool CMotorParamPage::OnWizardNext() {
  StopMonitor();
  m_identify->setEnabled(true);
  TakeTexts();
  // The phase back-EMF typed in place of the line one is read first, so that
  // its own field is named.
  if (m_phaseEmf && m_phaseEmf->isChecked())
    for (const MotorParamField& f : m_config.fields) {
      double v = 0;
      if (f.kind == MotorParamField::kPhaseBackEmf && !NumberOf(f.id, v)) return false;
    }
  if (!NumbersIn(m_config.checks)) return false;
  for (const MotorFieldUse& use : m_config.checks) {
    std::string message;
    if (!motor::CheckRange(Link(), use.code, Value(use), message)) {
      Tell(message);
      return false;
    }
  }
  ColourBox(false);
  return true;
}

bool CMotorParamPage::OnSetActive(int) {
  ColourBox(true);
  EnableBack(false);
  return true;
}

void CMotorParamPage::CollectParameters(ParameterValueMap& values) {
  TakeTexts();
  for (const MotorFieldUse& use : m_config.collect) values[use.code] = Value(use);
}

void CMotorParamPage::OnIdentify() {
  StopMonitor();
  TakeTexts();
  if (!NumbersIn(m_config.identifyChecks) || !NumbersIn(m_config.identifyWrites)) return;
  m_identify->setEnabled(false);
  rlident::Values checks, writes;
  for (const MotorFieldUse& u : m_config.identifyChecks) checks.emplace_back(u.code, Value(u));
  for (const MotorFieldUse& u : m_config.identifyWrites) writes.emplace_back(u.code, Value(u));
  const MotorLink link = Link();
  struct Start {
    rlident::Start start = rlident::Start::kWriteFailed;
    std::string message;
  };
  auto st = std::make_shared<Start>();
  m_identifying = true;
  RunDrive(
      [link, checks, writes, st](const Context& ctx) {
        st->start = rlident::StartIdentification(link, checks, writes, st->message, ctx.Thread());
      },
      [this, link, st] {
        // Next was pressed meanwhile: the page no longer watches.
        if (!m_identifying) return;
        switch (st->start) {
          case rlident::Start::kNotReady:
            m_identifying = false;
            Tell(U("伺服处于非Rdy状态，无法启动辨识！"));
            m_identify->setEnabled(true);
            return;
          case rlident::Start::kRangeRefused:
            m_identifying = false;
            Tell(st->message);
            m_identify->setEnabled(true);
            return;
          case rlident::Start::kStarted: break;
          default:
            m_identifying = false;
            m_identify->setEnabled(true);
            return;
        }
        // The drive's state every 500 ms until it reports the end.
        StartWatch([link](const Context&) { return rlident::MonitorPass(link); },
                   [this](int state) { OnIdentifyResult(state == 1); }, 500);
      });
}

void CMotorParamPage::OnIdentifyResult(bool finished) {
  StopMonitor();
  TakeTexts();
  if (!finished) {
    Tell(U("电阻电感辨识失败"));
    for (size_t i = 0; i < m_edits.size(); ++i) m_edits[i]->setText(Q(m_texts[i]));
    m_identify->setEnabled(true);
    return;
  }
  struct Result {
    std::string r, l;
  };
  auto res = std::make_shared<Result>();
  const MotorLink link = Link();
  RunDrive([link, res] { rlident::ReadResult(link, res->r, res->l); },
           [this, res] {
             TakeTexts();
             for (size_t i = 0; i < m_config.fields.size(); ++i) {
               if (m_config.fields[i].kind == MotorParamField::kLineResistance && !res->r.empty()) m_texts[i] = res->r;
               if (m_config.fields[i].kind == MotorParamField::kLineInductance && !res->l.empty()) m_texts[i] = res->l;
             }
             for (size_t i = 0; i < m_edits.size(); ++i) m_edits[i]->setText(Q(m_texts[i]));
             m_identify->setEnabled(true);
           });
}
