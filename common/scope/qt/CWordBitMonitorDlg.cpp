#include "CWordBitMonitorDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}

CWordBitMonitorDlg::CWordBitMonitorDlg(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setWindowTitle(U("控制字&状态字通道BIT位监控"));
  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(6);
  grid->addWidget(new QLabel(U("位")), 0, 0);
  for (int b = 15; b >= 0; --b) {
    auto* head = new QLabel(QString::number(b));
    head->setAlignment(Qt::AlignCenter);
    grid->addWidget(head, 0, 16 - b);
  }
  auto line = [&](int row) {
    auto* f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    grid->addWidget(f, row, 0, 1, 17);
  };
  line(1);
  const char* titles[2] = {"控制字", "状态字"};
  for (int r = 0; r < 2; ++r) {
    m_title[size_t(r)] = new QLabel(U(titles[r]));
    m_title[size_t(r)]->setMinimumWidth(110);
    grid->addWidget(m_title[size_t(r)], 2 + 2 * r, 0);
    for (int b = 15; b >= 0; --b) {
      auto* cell = new QLabel("0");
      cell->setAlignment(Qt::AlignCenter);
      cell->setMinimumWidth(16);
      m_bits[size_t(r)][size_t(b)] = cell;
      grid->addWidget(cell, 2 + 2 * r, 16 - b);
    }
    line(3 + 2 * r);
  }
}

void CWordBitMonitorDlg::Show(int row, int valid, int value) {
  if (valid) {
    const int v = value & 0xFFFF;
    m_title[size_t(row)]->setText(U(row == 0 ? "控制字[0x%1]" : "状态字[0x%1]").arg(v, 4, 16, QChar('0')).toUpper().replace("0X", "0x"));
    for (int b = 0; b < 16; ++b) m_bits[size_t(row)][size_t(b)]->setText(QString::number((v >> b) & 1));
  } else {
    for (int b = 0; b < 16; ++b) m_bits[size_t(row)][size_t(b)]->setText("-");
  }
}

void CWordBitMonitorDlg::OnControlWord(int valid, int value) { Show(0, valid, value); }
void CWordBitMonitorDlg::OnStatusWord(int valid, int value) { Show(1, valid, value); }

QString CWordBitMonitorDlg::TitleText(int row) const { return m_title[size_t(row)]->text(); }
QString CWordBitMonitorDlg::BitText(int row, int bit) const { return m_bits[size_t(row)][size_t(bit)]->text(); }

void CWordBitMonitorDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}
