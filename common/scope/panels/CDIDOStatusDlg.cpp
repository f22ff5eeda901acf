#include "CDIDOStatusDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CBaseDIDOStatusControl.h"
#include "CControlServices.h"
#include "CInterfaceModbusRtu.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
const char* const kAskDi = "强制DI功能，伺服可能会产生连续旋转动作，请确认运行部件附件的安全！\n继续请点击“是”";
const char* const kAskDo =
    "强制DO仿真功能，可能导致：\n伺服抱闸DO输出可能掉落,请确认电机位置后再进行强制输出！\n"
    "上位控制器可能异常收到伺服输出信号！\n继续请点击“是”";
const char* const kAskBoth =
    "强制DI功能，伺服可能会产生连续旋转动作，请确认运行部件附件的安全！\n\n强制DO仿真功能，可能导致：\n"
    "伺服抱闸DO输出可能掉落,请确认电机位置后再进行强制输出！\n上位控制器可能异常收到伺服输出信号！\n\n继续请点击“是”";
CInterfaceModbusRtu* Drive() { return CControlServices::Instance().Drive(); }
}  // namespace

CDIDOStatusDlg::CDIDOStatusDlg(std::vector<IOConfigParam> diDefs, std::vector<IOConfigParam> doDefs, QWidget* parent,
                               Form form)
    : QDialog(parent),
      CDriveWindow(this),
      m_form(std::move(form)),
      m_diDefs(std::move(diDefs)),
      m_doDefs(std::move(doDefs)) {
  setWindowTitle(U("DIDO状态监控"));
  auto* outer = new QVBoxLayout(this);
  auto* radios = new QHBoxLayout;
  const char* texts[4] = {"关闭强制使能", "强制DI使能", "强制DO使能", "强制DI/DO使能"};
  for (int mode : {1, 2, 3, 0}) {
    m_modes[static_cast<size_t>(mode)] = new QRadioButton(U(texts[mode]), this);
    radios->addWidget(m_modes[static_cast<size_t>(mode)]);
    connect(m_modes[static_cast<size_t>(mode)], &QRadioButton::clicked, this, [this, mode] { OnForceMode(mode); });
  }
  outer->addLayout(radios);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  outer->addWidget(line);
  QWidget* area = nullptr;
  if (m_form.monitorTitle.isEmpty()) {
    area = new QWidget(this);
    outer->addWidget(area);
  } else {
    auto* box = new QGroupBox(m_form.monitorTitle, this);
    auto* boxLayout = new QVBoxLayout(box);
    area = new QWidget(box);
    boxLayout->addWidget(area);
    outer->addWidget(box);
  }
  // Every row as wide as the widest (a long pin name widens its row); the
  // inputs in the first column, the outputs in a second column beside them.
  const auto makeRows = [&](bool input, const std::vector<IOConfigParam>& defs,
                            std::vector<CBaseDIDOStatusControl*>& rows) {
    for (const auto& d : defs) {
      auto* r = new CBaseDIDOStatusControl(input, QString::fromStdString(d.Pin), QString::fromStdString(d.Name),
                                           d.FuncName, d.ForceIndex, area);
      const QPoint at(0, 0);
      r->CreateAt(&at, area);
      rows.push_back(r);
    }
  };
  makeRows(true, m_diDefs, m_diRows);
  makeRows(false, m_doDefs, m_doRows);
  QSize rowSize(340, 32);
  for (auto* rows : {&m_diRows, &m_doRows})
    for (auto* r : *rows) rowSize = rowSize.expandedTo(r->size());
  const int doX = 20 + (m_diRows.empty() ? 200 : rowSize.width()) + 20;
  // The pin column's heading over each column of rows.
  int top = 8;
  const auto heading = [&](const std::vector<CBaseDIDOStatusControl*>& rows, int x) {
    if (m_form.pinHeading.isEmpty() || rows.empty()) return;
    auto* label = new QLabel(m_form.pinHeading, area);
    label->adjustSize();
    label->move(x + rows.front()->PinLabel()->x(), 4);
  };
  if (!m_form.pinHeading.isEmpty()) {
    heading(m_diRows, 20);
    heading(m_doRows, doX);
    top = 4 + fontMetrics().height() + 4;
  }
  const auto place = [&](std::vector<CBaseDIDOStatusControl*>& rows, int x) {
    int y = top;
    for (auto* r : rows) {
      r->setGeometry(x, y, rowSize.width(), rowSize.height());
      y += rowSize.height();
    }
    return y;
  };
  const int y = place(m_diRows, 20), yDo = place(m_doRows, doX);
  area->setMinimumSize(doX + (m_doRows.empty() ? 0 : rowSize.width()) + 20, std::max(y, yDo) + 8);
  outer->addStretch();
  EnableDIForceButtons(false);
  EnableDOForceButtons(false);
  // The drive may still be forcing from an earlier session: the poll worker
  // reads its mode first; no mode is shown until then.
  ShowMode(-1);
  StartPolling();
}

CDIDOStatusDlg::~CDIDOStatusDlg() = default;

// The forcing mode the drive has first, then the states twice a second as
// the queue's watch pass, handed to the rows on the window's thread.
void CDIDOStatusDlg::StartPolling() {
  if (m_polling) return;
  m_polling = true;
  auto opening = std::make_shared<int>(0);
  RunDrive(
      [opening] {
        uint32_t mode = 0;
        CInterfaceModbusRtu* drive = Drive();
        *opening = drive && drive->ReadRegister16(kForceMode, mode, 10) && mode <= 3 ? static_cast<int>(mode) : 0;
      },
      [this, opening] {
        // A mode the user chose meanwhile is not overwritten.
        if (!m_modeChosen) ShowMode(*opening);
        m_openingShown = true;
      });
  // The rows' function texts are read in the pass as well, by their
  // parameters' codes; the rows show them on the window's thread.
  std::vector<std::string> diCodes, doCodes;
  for (const IOConfigParam& d : m_diDefs) diCodes.push_back(d.FuncName);
  for (const IOConfigParam& d : m_doDefs) doCodes.push_back(d.FuncName);
  StartWatch(
      [this, diCodes, doCodes](const Context& ctx) {
        CInterfaceModbusRtu* drive = Drive();
        uint32_t di = 0, dout = 0;
        const bool haveDi = drive && drive->ReadRegister16(kDiState, di, 10);
        const bool haveDo = !ctx.Interrupted() && drive && drive->ReadRegister16(kDoState, dout, 10);
        const auto readTexts = [&ctx](const std::vector<std::string>& codes, std::vector<QString>& texts) {
          for (const std::string& code : codes) {
            if (ctx.Interrupted()) return false;
            texts.push_back(CBaseDIDOStatusControl::ReadFunctionText(code));
          }
          return true;
        };
        std::vector<QString> diTexts, doTexts;
        if ((haveDi && !readTexts(diCodes, diTexts)) || (haveDo && !readTexts(doCodes, doTexts))) return 0;
        ctx.Report([this, di, dout, diTexts, doTexts] {
          for (size_t i = 0; i < diTexts.size() && i < m_diRows.size(); ++i)
            m_diRows[i]->ShowStatus(static_cast<uint16_t>(di), diTexts[i]);
          for (size_t i = 0; i < doTexts.size() && i < m_doRows.size(); ++i)
            m_doRows[i]->ShowStatus(static_cast<uint16_t>(dout), doTexts[i]);
        });
        return 0;
      },
      {}, 500);
}

void CDIDOStatusDlg::ShowMode(int mode) {
  for (size_t m = 0; m < 4; ++m) m_modes[m]->setChecked(static_cast<int>(m) == mode);
  EnableDIForceButtons(mode == 1 || mode == 3);
  EnableDOForceButtons(mode == 2 || mode == 3);
}

int CDIDOStatusDlg::ShownMode() const {
  for (size_t m = 0; m < 4; ++m)
    if (m_modes[m]->isChecked()) return static_cast<int>(m);
  return -1;
}

void CDIDOStatusDlg::ReleaseForcing() {
  const int word = m_diReleaseWord;
  RunDriveWork([word](CInterfaceModbusRtu* drive) { ReleaseForcing(drive, word); });
}

void CDIDOStatusDlg::RunDriveWork(std::function<void(CInterfaceModbusRtu*)> work, std::function<void()> then) {
  m_busy = true;
  for (auto* b : m_modes) b->setEnabled(false);
  RunDrive([work = std::move(work)] { work(Drive()); },
           [this, then = std::move(then)] {
             m_busy = false;
             for (auto* b : m_modes) b->setEnabled(true);
             if (then) then();
             if (m_closeAfterWork) {
               m_closeAfterWork = false;
               close();
             }
           });
}

// On the queue.
void CDIDOStatusDlg::ReleaseForcing(CInterfaceModbusRtu* drive, int diReleaseWord) {
  if (!drive) return;
  drive->WriteRegister16(kForceMode, 0, 10);
  CDBPARAMETER p0331;
  if (diReleaseWord >= 0)
    drive->WriteRegister16(kDiForce, static_cast<uint32_t>(diReleaseWord) & 0xFFFF, 10);
  else if (CControlServices::Instance().FindParameter("P0331", p0331))
    drive->WriteRegister16(kDiForce, static_cast<uint32_t>(p0331.DefaultValue) & 0xFFFF, 10);
  drive->WriteRegister16(kDoForce, 0, 10);
}

void CDIDOStatusDlg::EnableDIForceButtons(bool on) {
  for (auto* r : m_diRows) r->ForceButton()->setEnabled(on);
}
void CDIDOStatusDlg::EnableDOForceButtons(bool on) {
  for (auto* r : m_doRows) r->ForceButton()->setEnabled(on);
}
void CDIDOStatusDlg::ResetForceButtons() {
  for (auto* rows : {&m_diRows, &m_doRows})
    for (auto* r : *rows) {
      r->ForceButton()->setText(U("强制-L"));
      r->ForceButton()->setChecked(false);
    }
}

// On the queue.
bool CDIDOStatusDlg::SwitchOff(CInterfaceModbusRtu* drive, int diReleaseWord) {
  if (!drive || !drive->WriteRegister16(kForceMode, 0, 10)) return false;
  ReleaseForcing(drive, diReleaseWord);
  return true;
}

void CDIDOStatusDlg::OnForceMode(int mode) {
  if (m_busy) return;
  m_modeChosen = true;
  const char* question = mode == 1 ? kAskDi : mode == 2 ? kAskDo : kAskBoth;
  const bool yes = mode != 0 && Ask(U(question), m_caption);
  // Off, or No to the question: forcing goes off completely.
  const int wanted = yes ? mode : 0;
  struct Outcome {
    bool written = false;
    int actual = -1;  // the drive's mode after a refused write, -1 when unknown
  };
  auto out = std::make_shared<Outcome>();
  const int word = m_diReleaseWord;
  RunDriveWork(
      [out, wanted, word](CInterfaceModbusRtu* drive) {
        out->written = wanted == 0 ? SwitchOff(drive, word)
                                   : drive && drive->WriteRegister16(kForceMode, static_cast<uint32_t>(wanted), 10);
        uint32_t value = 0;
        if (!out->written && drive && drive->ReadRegister16(kForceMode, value, 10) && value <= 3)
          out->actual = static_cast<int>(value);
      },
      [this, out, wanted] {
        if (out->written) {
          if (wanted == 0) {
            if (m_form.offResetsCaptions) ResetForceButtons();
            else
              for (auto* rows : {&m_diRows, &m_doRows})
                for (auto* r : *rows) r->ForceButton()->setChecked(false);
          }
          ShowMode(wanted);
          return;
        }
        // After a refused write the buttons show what the drive really does.
        Tell(U("通信失败！"), m_caption);
        ShowMode(out->actual);
      });
}

// The states' watch ends and the release of forcing is posted as the
// window's close write: the window goes at once, the queue writes after it.
void CDIDOStatusDlg::closeEvent(QCloseEvent* event) {
  if (m_busy) {
    // Drive work is under way: the window closes when it has returned.
    m_closeAfterWork = true;
    event->ignore();
    return;
  }
  if (!m_closed) {
    m_closed = true;
    StopWatch();
    const int word = m_diReleaseWord;
    PostStop([word] { ReleaseForcing(Drive(), word); });
  }
  QDialog::closeEvent(event);
}

void CDIDOStatusDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}
