#include "CDlgParamCompare.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include "CPrompt.h"
#include "CParamTarget.h"
#include "LanguageTexts.h"
#include "ParamLang.h"
#include "ParamTextFile.h"
#include "ParamWindowServices.h"
#include "TranslateDialog.h"

namespace {
// Dialog units of the template to pixels.
QRect Du(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }
}  // namespace

CDlgParamCompare::CDlgParamCompare(CParamTarget& sys, QWidget* parent) : QDialog(parent), m_sys(sys) {
  setWindowTitle(QStringLiteral("参数文件比较"));
  resize(Du(0, 0, 405, 281).size());
  (new QLabel(QStringLiteral("文件1"), this))->setGeometry(Du(8, 6, 20, 8));
  m_path1 = new QLineEdit(this);
  m_path1->setReadOnly(true);
  m_path1->setGeometry(Du(39, 3, 183, 14));
  SetControlId(m_path1, 6075);
  auto* b1 = new QPushButton(QStringLiteral("..."), this);
  b1->setGeometry(Du(226, 4, 14, 13));
  SetControlId(b1, 6074);
  (new QLabel(QStringLiteral("文件2"), this))->setGeometry(Du(8, 24, 20, 8));
  m_path2 = new QLineEdit(this);
  m_path2->setReadOnly(true);
  m_path2->setGeometry(Du(39, 21, 183, 14));
  SetControlId(m_path2, 6078);
  auto* b2 = new QPushButton(QStringLiteral("..."), this);
  b2->setGeometry(Du(226, 23, 14, 13));
  SetControlId(b2, 6077);
  auto* run = new QPushButton(QStringLiteral("比较"), this);
  run->setGeometry(Du(328, 10, 45, 14));
  SetControlId(run, 6076);
  m_list = new QTableWidget(0, 5, this);
  m_list->setGeometry(Du(4, 40, 398, 236));
  m_list->setHorizontalHeaderLabels({QStringLiteral("通信地址"), QStringLiteral("参数名称"), QStringLiteral("文件1"),
                                     QStringLiteral("文件2"), QStringLiteral("单位")});
  // Every column, the unit's too, inside the list without a horizontal
  // scroll: the widths shrink in proportion where the list is narrower.
  const int widths[] = {80, 200, 150, 150, 80};
  const int room = m_list->width() - 2 * m_list->frameWidth() -
                   m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) - 2;
  const int sum = 80 + 200 + 150 + 150 + 80;
  for (int i = 0; i < 5; ++i) m_list->setColumnWidth(i, room < sum ? widths[i] * room / sum : widths[i]);
  m_list->horizontalHeader()->setStretchLastSection(true);
  m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_list->verticalHeader()->hide();
  m_list->setShowGrid(true);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SetControlId(m_list, 6070);
  connect(b1, &QPushButton::clicked, this, &CDlgParamCompare::OnBrowseFile1);
  connect(b2, &QPushButton::clicked, this, &CDlgParamCompare::OnBrowseFile2);
  connect(run, &QPushButton::clicked, this, &CDlgParamCompare::OnCompare);
}

void CDlgParamCompare::Browse(QLineEdit* edit) {
  QString path = ParamWindowServices::Instance().openFile(this, QString::fromStdString(m_sys.DialogFolder()),
                                                          LangText(GetLangString("IDS_ParaView_63")),
                                                          LangText(GetLangString("IDS_ParaView_64")));
  if (!path.isEmpty()) edit->setText(path);
}

void CDlgParamCompare::OnBrowseFile1() { Browse(m_path1); }
void CDlgParamCompare::OnBrowseFile2() { Browse(m_path2); }

bool CDlgParamCompare::CheckPath(const QString& path) {
  if (path.isEmpty()) {
    CPrompt::Instance()->Show(this, LangText(GetLangString("IDS_DlgParamCompare_8")), QString(), CPrompt::kOk,
                              CPrompt::kNoIcon);
    return false;
  }
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) {
    CPrompt::Instance()->Show(this, LangText(GetLangString("IDS_DlgParamCompare_9")), QString(), CPrompt::kOk,
                              CPrompt::kNoIcon);
    return false;
  }
  if (info.size() > paramfile::kMaxFileBytes) {
    CPrompt::Instance()->Show(this, LangText(GetLangString("IDS_ParaView_97")).replace("%s", path), QString(),
                              CPrompt::kOk, CPrompt::kNoIcon);
    return false;
  }
  return true;
}

void CDlgParamCompare::OnCompare() {
  m_results.clear();
  if (!CheckPath(m_path1->text()) || !CheckPath(m_path2->text())) return;
  std::vector<std::pair<std::string, std::string>> f1, f2;
  for (auto [edit, list] : {std::pair{m_path1, &f1}, std::pair{m_path2, &f2}}) {
    std::string why;
    if (!paramcompare::ReadParamFile(m_sys, edit->text().toStdString(), *list, &why)) {
      CPrompt::Instance()->Show(this, QString::fromStdString(why), windowTitle(), CPrompt::kOk, CPrompt::kNoIcon);
      return;
    }
  }
  m_results = paramcompare::Compare(m_sys, f1, f2);
  if (m_results.empty()) {
    if (!m_sys.CompareKeepsRowsWhenEqual()) m_list->setRowCount(0);
    // The boxes of this dialog carry the program's name (no caption of their own).
    CPrompt::Instance()->Show(this, QStringLiteral("对比文件中不存在不同的参数"), QString(), CPrompt::kOk,
                              CPrompt::kNoIcon);
    return;
  }
  m_list->setRowCount(0);
  m_list->setRowCount(static_cast<int>(m_results.size()));
  for (int i = 0; i < static_cast<int>(m_results.size()); ++i) {
    const CompareResultItem& r = m_results[static_cast<size_t>(i)];
    const std::string cells[] = {r.code, r.name, r.value1, r.value2, r.unit};
    for (int c = 0; c < 5; ++c) m_list->setItem(i, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
  }
}
