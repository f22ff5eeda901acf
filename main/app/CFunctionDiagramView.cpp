#include "CFunctionDiagramView.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QTreeWidget>

#include "AppIcons.h"
#include "CAnalogInputSettingChildDlg.h"
#include "CAnalogOutputSettingChildDlg.h"
#include "CBackAndRestoryChildDlg.h"
#include "CBrakeResistanceSettingChildDlg.h"
#include "CControlGlobalSettingDlg.h"
#include "CControlSettingWizardChildDlg.h"
#include "CCommonSettingWizardChildDlg.h"
#include "CDigitalSettingChildDlg.h"
#include "CGearRateSettingChildDlg.h"
#include "CMACSettingChildDialog.h"
#include "CMainFrame.h"
#include "CTelegramMonitorChildDialog.h"
#include "CMultiPrePositionChildDialog.h"
#include "CMultiPreSpeedChildDialog.h"
#include "CPulseSettingWizardChildDlg.h"
#include "CSpeedSettingWizardChildDlg.h"
#include "CTorqueSettingWizardChildDlg.h"
#include "CTempratureSettingChildDlg.h"
#include "CCardContainerDlg.h"
#include "CMonitorChildDialog.h"
#include "CMotorOverloadSettingDialog.h"
#include "SerialMotorContext.h"
#include "CSplitterControl.h"
#include "CSysParam.h"
#include "CWebWnd.h"
#include "TranslateDialog.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

std::map<unsigned, CFunctionDiagramView::CardMaker>& Makers() {
  static std::map<unsigned, CFunctionDiagramView::CardMaker> makers = {
      {CMonitorChildDialog::kTemplateId,
       [](CSysParam& sys, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CMonitorChildDialog(sys, parent); }},
      {CBackAndRestoryChildDlg::kTemplateId,
       [](CSysParam& sys, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CBackAndRestoryChildDlg(sys, parent); }},
      // The setting cards.
      {CBrakeResistanceSettingChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CBrakeResistanceSettingChildDlg(parent); }},
      {CTempratureSettingChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CTempratureSettingChildDlg(parent); }},
      {CAnalogOutputSettingChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CAnalogOutputSettingChildDlg(parent); }},
      {CAnalogInputSettingChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CAnalogInputSettingChildDlg(parent); }},
      {CControlSettingWizardChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CControlSettingWizardChildDlg(parent); }},
      {CControlGlobalSettingDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CControlGlobalSettingDlg(parent); }},
      // The wizard and the mode pages.
      {CCommonSettingWizardChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks& links) -> QDialog* {
         return new CCommonSettingWizardChildDlg(links, parent);
       }},
      {CPulseSettingWizardChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks& links) -> QDialog* {
         return new CPulseSettingWizardChildDlg(links, parent);
       }},
      {CSpeedSettingWizardChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks& links) -> QDialog* {
         return new CSpeedSettingWizardChildDlg(links, parent);
       }},
      {CTorqueSettingWizardChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks& links) -> QDialog* {
         return new CTorqueSettingWizardChildDlg(links, parent);
       }},
      // The preset tables and the MAC address card.
      {CMultiPrePositionChildDialog::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks& links) -> QDialog* {
         return new CMultiPrePositionChildDialog(links, parent);
       }},
      {CMultiPreSpeedChildDialog::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks& links) -> QDialog* {
         return new CMultiPreSpeedChildDialog(links, parent);
       }},
      {CTelegramMonitorChildDialog::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* {
         return new CTelegramMonitorChildDialog(QString(), parent);
       }},
      {CMACSettingChildDialog::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CMACSettingChildDialog(parent); }},
      {CGearRateSettingChildDlg::kTemplateId,
       [](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* { return new CGearRateSettingChildDlg(parent); }},
             {CMotorOverloadSettingDialog::kTemplateId,
       [](CSysParam& sys, QWidget* parent, const FunctionLinks&) -> QDialog* {
         return new CMotorOverloadSettingDialog(motorqt::SerialMotorContext(sys), parent);
       }},
      {CDigitalSettingChildDlg::kTemplateId,
       [](CSysParam& sys, QWidget* parent, const FunctionLinks&) -> QDialog* {
         return new CDigitalSettingChildDlg(sys.GetDiDefinitions(), sys.GetDoDefinitions(), parent);
       }},
  };
  return makers;
}

constexpr int kCardRole = Qt::UserRole + 1;

}  // namespace

void CFunctionDiagramView::RegisterCard(unsigned templateId, CardMaker maker) { Makers()[templateId] = std::move(maker); }

CFunctionDiagramView::Family CFunctionDiagramView::FamilyOf(int code) {
  switch (code) {
    case 1: case 2: case 3: case 31: case 33: case 35: case 42: return kEtherCAT;
    case 11: case 12: case 13: return kProfinet;
    default: return kPulse;
  }
}

CFunctionDiagramView::CFunctionDiagramView(CSysParam& sys, QWidget* parent) : QWidget(parent), m_sys(sys) {
  SetControlId(this, 6216);
  // The frame is found when a link is used: nothing happens without one.
  auto frame = [this]() -> CMainFrame* {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* f = qobject_cast<CMainFrame*>(w)) return f;
    return nullptr;
  };
  auto onFrame = [frame](void (CMainFrame::*op)()) {
    return [frame, op] {
      if (CMainFrame* f = frame()) (f->*op)();
    };
  };
  m_links.showDigitalIo = [this] { ShowDigitalIoPage(); };
  m_links.showAnalogInput = [this] { ShowAnalogInputPage(); };
  m_links.showPresetPosition = [this] { ShowPresetPositionPage(); };
  m_links.showPresetSpeed = [this] { ShowPresetSpeedPage(); };
  m_links.tune = onFrame(&CMainFrame::OnTune);
  m_links.homing = onFrame(&CMainFrame::OnZero);
  m_links.poleIdentify = onFrame(&CMainFrame::OnPoleIdentify);
  m_links.speedJog = onFrame(&CMainFrame::OnSpeedJog);
  // Posted, as the wizard's step is: the motor parameter dialog is modal.
  m_links.motorParameters = [frame] {
    if (CMainFrame* f = frame()) QMetaObject::invokeMethod(f, [f] { f->OnMotorSetup(); }, Qt::QueuedConnection);
  };
  m_links.motionTarget = [frame] {
    CMainFrame* f = frame();
    return f ? f->MotionContext() : MotionTarget();
  };
  OnInitialUpdate();
}

CFunctionDiagramView::~CFunctionDiagramView() {
  // The pages go before the tree that points at them.
  if (m_container) m_container->DestroyPages();
}

void CFunctionDiagramView::OnInitialUpdate() {
  m_tree = new QTreeWidget(this);
  SetControlId(m_tree, 6839);
  m_tree->setHeaderHidden(true);
  m_tree->viewport()->installEventFilter(this);
  connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { OnTreeClick(item); });
  m_container = new CCardContainerDlg(this);
  m_container->Create(CCardContainerDlg::kTemplateId, this);
  SetControlId(m_container, CCardContainerDlg::kTemplateId);
  m_html = new CWebWnd(this);
  m_vBar = new CSplitterControl(this);
  m_vBar->Create(QRect(0, 0, 3, 100), this, 2999);
  m_hBar = new CSplitterControl(this);
  m_hBar->Create(QRect(0, 0, 100, 3), this, 2998);
  for (CSplitterControl* bar : {m_vBar, m_hBar})
    connect(bar, &CSplitterControl::Notify, this, [this](int id, unsigned, int delta) { OnSplitterMoved(id, delta); });
  BuildFunctionTree();
  LayoutPanes();
}

QTreeWidgetItem* CFunctionDiagramView::AddItem(QTreeWidgetItem* parent, const char* label, int image) {
  auto* item = parent ? new QTreeWidgetItem(parent, QStringList(U(label))) : new QTreeWidgetItem(m_tree, QStringList(U(label)));
  item->setData(0, Qt::UserRole, image);
  item->setIcon(0, appicons::FunctionTreeIcon(image));
  return item;
}

QTreeWidgetItem* CFunctionDiagramView::AddCardItem(QTreeWidgetItem* parent, const char* label, int image,
                                                   unsigned templateId, bool keep) {
  QTreeWidgetItem* item = keep ? AddItem(parent, label, image) : nullptr;
  QDialog* card = nullptr;
  auto it = Makers().find(templateId);
  if (it != Makers().end() && it->second) card = m_container->AddPage(templateId, it->second(m_sys, m_container, m_links));
  if (!card) return item;
  if (!item) item = AddItem(parent, label, image);
  item->setData(0, kCardRole, QVariant::fromValue<void*>(card));
  return item;
}

void CFunctionDiagramView::BuildFunctionTree() {
  m_tree->clear();
  if (m_container) m_container->DestroyPages();
  const Family family = FamilyOf(m_sys.m_nModelCode);
  const bool pulse = family == kPulse;
  m_root = AddItem(nullptr, "功能视图", 0);
  QTreeWidgetItem* wizard = AddItem(m_root, "向导", 1);
  AddCardItem(wizard, "初始化", 1, 6872, true);
  if (pulse) {
    AddCardItem(wizard, "位置模式", 2, 6863, true);
    AddCardItem(wizard, "速度模式", 3, 6877, true);
    AddCardItem(wizard, "转矩模式", 4, 6886, true);
  }
  AddCardItem(wizard, "龙门", 22, 6233, false);
  wizard->setExpanded(true);
  QTreeWidgetItem* settings = AddItem(m_root, "设定", 1);
  AddCardItem(settings, "控制模式", 9, 6876, false);
  if (family == kProfinet) AddCardItem(settings, "MAC设置", 1, 6209, false);
  if (pulse) {
    m_presetPosition = AddCardItem(settings, "预设位置任务", 5, 6881, true);
    m_presetSpeed = AddCardItem(settings, "预设速度任务", 6, 6882, true);
    m_analogInput = AddCardItem(settings, "模拟量输入", 7, 6183, false);
    if (m_sys.m_nModelCode != 32) AddCardItem(settings, "模拟量输出", 8, 6818, false);
  }
  m_digital = AddCardItem(settings, "数字量", 23, 6821, false);
  AddCardItem(settings, "制动电阻", 24, 6895, false);
  AddCardItem(settings, "温度", 25, 6896, false);
  AddCardItem(settings, "电机过载保护", 27, 6897, false);
  settings->setExpanded(true);
  QTreeWidgetItem* monitor = AddItem(m_root, "监控", 17);
  if (family == kProfinet) AddCardItem(monitor, "PN报文监控", 17, 6814, false);
  AddCardItem(monitor, "参数监视", 17, CMonitorChildDialog::kTemplateId, false);
  QTreeWidgetItem* other = AddItem(m_root, "其他", 19);
  if (family == kEtherCAT) m_network = AddItem(other, "组网参数调试", 26);
  AddCardItem(other, "参数备份&恢复", 28, CBackAndRestoryChildDlg::kTemplateId, false);
  other->setExpanded(true);
  monitor->setExpanded(true);
  m_root->setExpanded(true);
}

void CFunctionDiagramView::LayoutPanes() {
  const QRect client = rect();
  const int L = client.left() + 1, T = client.top() + 2, R = client.right() - 1, B = client.bottom();
  const int w = m_treeWidth ? m_treeWidth : static_cast<int>((R - L - 3) / (m_ratio + 1));
  const int h = m_topHeight ? m_topHeight : static_cast<int>((B - T - 3) * m_ratio / (m_ratio + 1));
  m_container->setGeometry(w + 3, 0, std::max(0, R - w - 3), std::max(0, h));
  m_container->show();
  m_html->setGeometry(w + 3, h + 3, std::max(0, R - w - 3), std::max(0, B - h - 3));
  m_html->show();
  m_vBar->setGeometry(w, 0, 3, B);
  m_hBar->setGeometry(w + 3, h, std::max(0, R - w - 3), 3);
  m_vBar->SetRange(w - L, -3);
  m_hBar->SetRange(0, B - h - 6);
  m_tree->setGeometry(L, T, std::max(0, w - L), std::max(0, B - T));
}

void CFunctionDiagramView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPanes();
}

bool CFunctionDiagramView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_tree->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    // Only the icon and the label take a click; the rest of the row does not.
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (QTreeWidgetItem* item = m_tree->itemAt(pos)) {
      const QRect r = m_tree->visualItemRect(item);
      const int icon = m_tree->iconSize().isValid() ? m_tree->iconSize().width() : 16;
      const int labelEnd = r.left() + icon + 8 + m_tree->fontMetrics().horizontalAdvance(item->text(0));
      if (pos.x() > labelEnd) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CFunctionDiagramView::OnSplitterMoved(int id, int delta) {
  if (id == 2999) {
    m_treeWidth = std::max(40, m_tree->geometry().right() + delta + 1);
  } else {
    m_treeWidth = m_tree->geometry().right() + 1;
    m_topHeight = std::max(40, m_hBar->geometry().top() + delta);
  }
  if (m_treeWidth > 0) m_ratio = static_cast<float>(m_container->width()) / static_cast<float>(m_treeWidth);
  LayoutPanes();
}

QDialog* CFunctionDiagramView::CardOf(QTreeWidgetItem* item) const {
  return item ? static_cast<QDialog*>(item->data(0, kCardRole).value<void*>()) : nullptr;
}

void CFunctionDiagramView::OnTreeClick(QTreeWidgetItem* item) {
  if (!item) return;
  if (item == m_network) {
    StartNetworkProgram();
    return;
  }
  ShowItemCard(item);
}

void CFunctionDiagramView::ShowItemCard(QTreeWidgetItem* item) {
  QDialog* card = CardOf(item);
  if (!card) return;
  m_container->ActivatePageByWnd(card);
  LayoutPanes();
}

void CFunctionDiagramView::ShowPresetPositionPage() {
  ShowItemCard(m_presetPosition);
  if (m_presetPosition) m_tree->setCurrentItem(m_presetPosition);
}
void CFunctionDiagramView::ShowPresetSpeedPage() {
  ShowItemCard(m_presetSpeed);
  if (m_presetSpeed) m_tree->setCurrentItem(m_presetSpeed);
}
void CFunctionDiagramView::ShowAnalogInputPage() {
  ShowItemCard(m_analogInput);
  if (m_analogInput) m_tree->setCurrentItem(m_analogInput);
}
void CFunctionDiagramView::ShowDigitalIoPage() {
  ShowItemCard(m_digital);
  if (m_digital) m_tree->setCurrentItem(m_digital);
}

void CFunctionDiagramView::StartNetworkProgram() {
  if (m_startNetworkProgram) m_startNetworkProgram();
}

QTreeWidgetItem* CFunctionDiagramView::FindItem(const QString& label) const {
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if ((*it)->text(0) == label) return *it;
  return nullptr;
}
