#include "CTempratureSettingChildDlg.h"

#include <QFrame>

CTempratureSettingChildDlg::CTempratureSettingChildDlg(QWidget* parent) : CSettingCard(parent) {
  m_separator = new QFrame(this);
  m_separator->setFrameShape(QFrame::HLine);
  m_separator->setGeometry(10, 110, 600, 1);
  const int c = m_separator->height() + 120;
  AddNumeric("P0821", 20, 40);
  AddOption("P0831", 20, c);
  AddNumeric("P0832", 220, c);
  AddNumeric("P0833", 20, c + 60);
  AddNumeric("P0834", 20, c + 120);
}
