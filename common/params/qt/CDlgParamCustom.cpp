#include "CDlgParamCustom.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "CSysParam.h"
#include "LanguageTexts.h"
#include "ParamCustomGroup.h"
#include "ParamLang.h"
#include "TranslateDialog.h"

namespace {

QTableWidget* MakeList(QWidget* parent, const QString& h0, const QString& h1) {
  auto* l = new QTableWidget(0, 2, parent);
  l->setHorizontalHeaderLabels({h0, h1});
  l->setColumnWidth(0, 50);
  l->setColumnWidth(1, 150);
  l->verticalHeader()->hide();
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->setEditTriggers(QAbstractItemView::NoEditTriggers);
  l->setShowGrid(true);
  return l;
}

}  // namespace

CDlgParamCustom::CDlgParamCustom(CSysParam& sys, QWidget* parent) : QDialog(parent), m_sys(sys) {
  resize(369, 346);
  struct Button {
    int id;
    const char* text;
    int y;
    void (CDlgParamCustom::*slot)();
  } buttons[] = {{1092, "全部添加", 18, &CDlgParamCustom::OnAddAll},
                 {1090, "添加>>", 39, &CDlgParamCustom::OnAdd},
                 {1091, "删除<<", 74, &CDlgParamCustom::OnRemove},
                 {1093, "全部移除", 95, &CDlgParamCustom::OnRemoveAll}};
  for (const Button& b : buttons) {
    auto* w = new QPushButton(QString::fromUtf8(b.text), this);
    w->setGeometry(165, b.y * 13 / 8, 56, 23);
    SetControlId(w, b.id);
    connect(w, &QPushButton::clicked, this, b.slot);
  }
  m_all = MakeList(this, LangText(GetLangString("IDS_DlgParamCustom_3")), LangText(GetLangString("IDS_DlgParamCustom_4")));
  m_all->setObjectName(QStringLiteral("list2020"));
  SetControlId(m_all, 2020);
  m_group = MakeList(this, LangText(GetLangString("IDS_DlgParamCustom_5")), LangText(GetLangString("IDS_DlgParamCustom_6")));
  m_group->setObjectName(QStringLiteral("list2021"));
  SetControlId(m_group, 2021);
  connect(m_all, &QTableWidget::cellClicked, this, [this](int row, int) { m_leftClicked = row; });
  connect(m_group, &QTableWidget::cellClicked, this, [this](int row, int) { m_rightClicked = row; });

  const std::vector<CDBPARAMETER> visible = m_sys.GetParameterList();
  m_all->setRowCount(static_cast<int>(visible.size()));
  for (int i = 0; i < static_cast<int>(visible.size()); ++i) {
    m_all->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(visible[static_cast<size_t>(i)].NUM)));
    m_all->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(visible[static_cast<size_t>(i)].Name)));
  }
  m_sys.LoadCustomTable();
  RefillGroup();
  m_caption1 = LangText(GetLangString("IDS_DlgParamCustom_1"));
  m_caption2 = LangText(GetLangString("IDS_DlgParamCustom_2"));
  setWindowTitle(QStringLiteral("自定义功能码组"));
  startTimer(500);
  TranslateDialog(this, 141);
}

CDlgParamCustom::~CDlgParamCustom() { emit CustomGroupChanged(); }

void CDlgParamCustom::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const QRect r = rect();
  m_all->setGeometry(r.left() + 10, r.top() + 10, r.right() / 2 - r.left() - 40, r.bottom() - r.top() - 20);
  m_group->setGeometry((r.right() - r.left()) / 2 + r.left() + 50, r.top() + 10, r.right() / 2 - r.left() - 60,
                       r.bottom() - r.top() - 20);
}

void CDlgParamCustom::RefillGroup() {
  const std::vector<CDBPARAMETER> visible = m_sys.GetParameterList();
  m_group->setUpdatesEnabled(false);
  m_group->setRowCount(0);
  for (const std::string& code : m_sys.GetCustoms()) {
    const int row = m_group->rowCount();
    m_group->insertRow(row);
    m_group->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(code)));
    std::string name;
    for (const CDBPARAMETER& p : visible)
      if (p.NUM == code) {
        name = p.Name;
        break;
      }
    m_group->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(name)));
  }
  m_group->setUpdatesEnabled(true);
}

QStringList CDlgParamCustom::SelectedCodes(QTableWidget* list) const {
  QStringList codes;
  for (int row = 0; row < list->rowCount(); ++row)
    if (list->item(row, 0) && list->item(row, 0)->isSelected()) codes << list->item(row, 0)->text();
  return codes;
}

namespace {
std::vector<std::string> ToStd(const QStringList& codes) {
  std::vector<std::string> out;
  for (const QString& c : codes) out.push_back(c.toStdString());
  return out;
}
std::vector<std::string> AllCodes(QTableWidget* list) {
  std::vector<std::string> out;
  for (int row = 0; row < list->rowCount(); ++row)
    if (list->item(row, 0)) out.push_back(list->item(row, 0)->text().toStdString());
  return out;
}
}  // namespace

void CDlgParamCustom::OnAdd() {
  if (!m_sys.m_db.IsOpen()) return;
  const QStringList codes = SelectedCodes(m_all);
  if (m_leftClicked < 0) return;
  paramcustom::AddCodes(m_sys, ToStd(codes));
  RefillGroup();
  m_leftClicked = -1;
}

void CDlgParamCustom::OnRemove() {
  if (!m_sys.m_db.IsOpen()) return;
  const QStringList codes = SelectedCodes(m_group);
  if (m_rightClicked < 0) return;
  paramcustom::RemoveCodes(m_sys, ToStd(codes));
  RefillGroup();
  m_rightClicked = -1;
}

void CDlgParamCustom::OnAddAll() {
  if (!m_sys.m_db.IsOpen()) return;
  paramcustom::AddCodes(m_sys, AllCodes(m_all));
  RefillGroup();
}

void CDlgParamCustom::OnRemoveAll() {
  if (!m_sys.m_db.IsOpen() || m_group->rowCount() == 0) return;
  paramcustom::RemoveCodes(m_sys, AllCodes(m_group));
  RefillGroup();
}

void CDlgParamCustom::timerEvent(QTimerEvent*) {
  if (m_ticks < 10) {
    m_caption1 += ' ';
    ++m_ticks;
  } else {
    m_caption1 = LangText(GetLangString("IDS_DlgParamCustom_7"));
    m_caption2 = LangText(GetLangString("IDS_DlgParamCustom_8"));
    m_ticks = 0;
  }
  setWindowTitle(m_caption1 + m_caption2);
}
