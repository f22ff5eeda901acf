#include "CTranslateFailedDialog.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "MachineReportList.h"
#include "TranslateDialog.h"

namespace ecat {

CTranslateFailedDialog::CTranslateFailedDialog(QWidget* parent) : QDialog(parent) {
  SetControlId(this, 1021);
  setWindowTitle(QString::fromUtf8("读写参数失败反馈信息"));
  m_model = new CMachineReportModel({{QString::fromUtf8("站号"), 50},
                                     {QString::fromUtf8("通信地址"), 100},
                                     {QString::fromUtf8("名称"), 200},
                                     {QString::fromUtf8("错误信息"), 480}},
                                    [this](int row, int column) { return CellText(row, column); }, this);
  m_list = MakeReportList(m_model, this, 1088);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  SetControlId(cancel, 2);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  resize(874, 362);  // 329 x 223 dialog units, wider for the reasons of the failures
}

QString CTranslateFailedDialog::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount()) return {};
  const CRWDataItem& r = m_records[static_cast<size_t>(row)];
  switch (column) {
    case 0: return QString::asprintf("%03d", r.m_nStation);
    case 1: return QString::fromStdString(r.m_strCode);
    case 2: return QString::fromStdString(r.m_strName);
    case 3:  // the result, then why where it is known (the whole text as the cell's tip)
      return r.m_strReason.empty() ? QString::fromStdString(r.m_strResult)
                                   : QString::fromStdString(r.m_strResult + "：" + r.m_strReason);
    default: return {};
  }
}

int CTranslateFailedDialog::exec() {
  m_model->SetItemCount(RowCount());
  FitReasons();
  return QDialog::exec();
}

// The reason column as wide as its widest text, and the window with it,
// within the screen: the reasons read whole (the cell's tip shows any that
// still does not fit).
void CTranslateFailedDialog::FitReasons() {
  const QFontMetrics fm = m_list->fontMetrics();
  int widest = 0;
  for (int r = 0; r < std::min(RowCount(), 2000); ++r) widest = std::max(widest, fm.horizontalAdvance(CellText(r, 3)));
  QHeaderView* header = m_list->horizontalHeader();
  const int column = std::max(header->sectionSize(3), widest + 16);
  int others = 0;
  for (int c = 0; c < 3; ++c) others += header->sectionSize(c);
  const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
  const QMargins margins = layout()->contentsMargins();
  const int chrome = margins.left() + margins.right() + 2 * m_list->frameWidth() +
                     m_list->verticalScrollBar()->sizeHint().width() + 4;
  const int w = std::clamp(others + column + chrome, width(), std::max(width(), room.width() - 40));
  m_list->setColumnWidth(3, std::max(header->sectionSize(3), std::min(column, w - chrome - others)));
  resize(w, height());
}

}  // namespace ecat
