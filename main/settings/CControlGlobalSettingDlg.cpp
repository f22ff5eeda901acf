#include "CControlGlobalSettingDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CardPictures.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }

// One picture page of the overview.
QWidget* PicturePage(const QImage& picture) {
  auto* page = new QLabel;
  page->setPixmap(QPixmap::fromImage(picture));
  page->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return page;
}
}  // namespace

CControlGlobalSettingDlg::CControlGlobalSettingDlg(QWidget* parent) : TCard(parent) {
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(U("控制模式"), this));
  row->addWidget(new QComboBox(this));  // never filled or read
  row->addStretch(1);
  top->addLayout(row);
  m_tabs = new QTabWidget(this);
  using cardpictures::SignalPath;
  m_tabs->addTab(PicturePage(SignalPath(1300, 360, false,
                                        {U("指令滤波"), U("位置环"), U("速度环"), U("电流环"), U("电机")}, U("编码器"))),
                 U("位置模式"));
  m_tabs->addTab(PicturePage(SignalPath(1060, 286, false, {U("指令滤波"), U("速度环"), U("电流环"), U("电机")},
                                        U("编码器"))),
                 U("速度模式"));
  m_tabs->addTab(PicturePage(SignalPath(1060, 303, false, {U("指令滤波"), U("速度限制"), U("电流环"), U("电机")},
                                        QString())),
                 U("转矩模式"));
  m_tabs->setCurrentIndex(0);
  m_tabs->setTabVisible(1, false);
  top->addWidget(m_tabs, 1);
  resize(1000, 560);
}
