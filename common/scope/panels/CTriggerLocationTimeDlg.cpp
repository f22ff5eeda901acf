#include "CTriggerLocationTimeDlg.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

CTriggerLocationTimeDlg::CTriggerLocationTimeDlg(Measure measure, QWidget* parent)
    : QDialog(parent), m_measure(std::move(measure)) {
  setWindowTitle(QString::fromUtf8("定位时长测量"));
  auto* grid = new QGridLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(new QLabel(QString::fromUtf8("整定时间："), this), 0, 1);
  m_settlingEdit = new QLineEdit(this);
  m_settlingEdit->setReadOnly(true);
  grid->addWidget(m_settlingEdit, 0, 2);
  grid->addWidget(new QLabel("ms", this), 0, 3);
  grid->addWidget(new QLabel(QString::fromUtf8("位置偏差："), this), 1, 1);
  m_deviationEdit = new QLineEdit(this);
  m_deviationEdit->setReadOnly(true);
  grid->addWidget(m_deviationEdit, 1, 2);
  grid->addWidget(new QLabel(QString::fromUtf8("编码器单位"), this), 1, 3);
  auto* calculate = new QPushButton(QString::fromUtf8("计算"), this);
  calculate->setAutoDefault(false);
  grid->addWidget(calculate, 2, 2);
  auto* note = new QLabel(QString::fromUtf8("1.采样通道中必须包含位置指令、DO-位置到达信号;\n"
                                            "2.采样波形必须采集到DO\"位置到达\"上升沿信号;\n"
                                            "3.波形采集完成后，点击\"计算\"按钮;"),
                          this);
  grid->addWidget(note, 3, 0, 1, 4);
  connect(calculate, &QPushButton::clicked, this, &CTriggerLocationTimeDlg::OnCalculate);
  Reset();
}

void CTriggerLocationTimeDlg::Reset() {
  m_settling = m_deviation = "--";
  m_settlingEdit->setText("--");
  m_deviationEdit->setText("--");
}

void CTriggerLocationTimeDlg::OnCalculate() {
  if (m_measure) m_measure(m_settling, m_deviation);
  m_settlingEdit->setText(QString::fromStdString(m_settling));
  m_deviationEdit->setText(QString::fromStdString(m_deviation));
}

QString CTriggerLocationTimeDlg::SettlingText() const { return m_settlingEdit->text(); }
QString CTriggerLocationTimeDlg::DeviationText() const { return m_deviationEdit->text(); }

void CTriggerLocationTimeDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}
