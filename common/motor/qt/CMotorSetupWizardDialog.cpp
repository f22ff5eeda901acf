#include "CMotorSetupWizardDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "CBaseDialog.h"
#include "CDDLFeedBackSettingDlg.h"
#include "CDDRFeedBackSettingDlg.h"
#include "CMotorParamPages.h"
#include "CMotorStepDiagram.h"
#include "COverloadPage.h"
#include "IWizardPage.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CMotorSetupWizardDialog::CMotorSetupWizardDialog(const MotorWindowContext& context, QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_c(context) {
  setWindowTitle(U("电机安装"));
  setObjectName("6056");
  auto* top = new QVBoxLayout(this);
  m_diagram = new CMotorStepDiagram(this);
  m_diagram->setFixedHeight(52);
  top->addWidget(m_diagram);
  m_area = new QWidget(this);
  m_area->setObjectName("6501");
  auto* areaLayout = new QVBoxLayout(m_area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  top->addWidget(m_area, 1);
  auto* buttons = new QHBoxLayout;
  m_back = new QPushButton(U("上一步"), this);
  m_back->setObjectName(QString::number(kBackId));
  m_next = new QPushButton(U("下一步"), this);
  m_next->setObjectName(QString::number(kNextId));
  for (QPushButton* b : {m_back, m_next}) b->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(m_back);
  buttons->addSpacing(60);
  buttons->addWidget(m_next);
  buttons->addStretch(1);
  top->addLayout(buttons);
  connect(m_back, &QPushButton::clicked, this, &CMotorSetupWizardDialog::OnBack);
  connect(m_next, &QPushButton::clicked, this, &CMotorSetupWizardDialog::OnNext);
  resize(620, 560);
  CreatePages();
  ShowCurrentPage();
}

CMotorSetupWizardDialog::~CMotorSetupWizardDialog() {
  if (m_reading) {
    // The reads still fill the pages: they end at their next page, and the
    // pages go once they are over (a queued call to the application, as
    // this window is gone by then).
    std::vector<CBaseDialog*> pages = m_pages.m_array;
    for (CBaseDialog* page : pages) {
      page->m_owner = nullptr;
      page->setParent(nullptr);
    }
    m_pages.m_array.clear();
    m_pages.m_map.clear();
    Commands().Queue().Post(CDriveCommands::kMustRun, {}, QCoreApplication::instance(), std::function<void()>([pages] {
                              for (CBaseDialog* page : pages) delete page;
                            }));
  }
  m_pages.DeleteAll();
  m_values.clear();
}

CBaseDialog* CMotorSetupWizardDialog::Page(int index) const {
  return index >= 0 && index < PageCount() ? m_pages.GetAt(index) : nullptr;
}

void CMotorSetupWizardDialog::CreatePages() {
  m_pages.DeleteAll();
  const bool quillfen = m_c.wizardForm == MotorWizardForm::kQuillfen;
  const bool rotary = !quillfen && m_c.directDriveRotary;
  std::vector<CBaseDialog*> set;
  if (rotary) {
    set = {new CDDRMotorParamSettingDlg(m_area), new CDDRFeedBackSettingDlg(m_area),
           new CDDROverloadSettingChildDlg(m_area)};
  } else {
    const MotorWizardForm f = m_c.wizardForm;
    set = {new CDDLMotorParamSettingDlg(f, m_area), new CDDLFeedBackSettingDlg(f, m_area),
           new CDDLOverloadSettingChildDlg(m_area)};
  }
  const bool online = m_c.link.Connected();
  for (size_t i = 0; i < set.size(); ++i) {
    CBaseDialog* page = set[i];
    page->m_box = static_cast<int>(i);
    page->m_owner = this;
    page->m_online = online;
    page->hide();
    m_area->layout()->addWidget(page);
    m_pages.Add(page, page);
  }
  // The pages' first reads from the drive run on the queue; the controls
  // show them once they are over.
  if (!online) {
    PagesRead();
    return;
  }
  m_reading = true;
  m_back->setEnabled(false);
  m_next->setEnabled(false);
  std::vector<CBaseDialog*> pages = m_pages.m_array;
  const MotorLink link = m_c.link;
  RunDrive(
      [pages, link](const CDriveWindow::Context& ctx) {
        for (CBaseDialog* page : pages) {
          if (ctx.Interrupted()) return;
          link.Unlock();
          page->ReadFromDrive(link);
        }
      },
      [this] {
        m_reading = false;
        m_next->setEnabled(true);
        PagesRead();
      });
}

void CMotorSetupWizardDialog::PagesRead() {
  for (CBaseDialog* page : m_pages.m_array) page->UpdateControls();
  if (auto* first = dynamic_cast<IWizardPage*>(Page(0))) first->OnSetActive(0);
}

void CMotorSetupWizardDialog::ShowCurrentPage() {
  CBaseDialog* page = Page(m_current);
  if (!page) return;
  if (m_shown) m_shown->hide();
  page->show();
  m_shown = page;
}

void CMotorSetupWizardDialog::OnBack() {
  if (m_reading || m_current < 1) return;
  auto* page = dynamic_cast<IWizardPage*>(Page(m_current));
  if (!page || !page->OnWizardBack()) return;
  --m_current;
  if (auto* now = dynamic_cast<IWizardPage*>(Page(m_current))) now->OnSetActive(2);
  ShowCurrentPage();
}

void CMotorSetupWizardDialog::OnNext() {
  if (m_reading) return;
  const int n = PageCount();
  auto* page = dynamic_cast<IWizardPage*>(Page(m_current));
  if (!page) return;
  if (m_current < n - 1) {
    if (!page->OnWizardNext()) return;
    ++m_current;
    if (auto* now = dynamic_cast<IWizardPage*>(Page(m_current))) now->OnSetActive(1);
    ShowCurrentPage();
    return;
  }
  if (!page->OnWizardNext()) return;
  m_values.clear();
  for (CBaseDialog* p : m_pages.m_array) p->CollectParameters(m_values);
  accept();
}

void CMotorSetupWizardDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
