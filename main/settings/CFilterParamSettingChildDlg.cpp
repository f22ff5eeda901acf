#include "CFilterParamSettingChildDlg.h"

#include <QLabel>

#include "CardPictures.h"

CFilterParamSettingChildDlg::CFilterParamSettingChildDlg(QWidget* parent) : CSettingCard(parent, false) {
  AddNumeric("P0700", 20, 20);
  AddNumeric("P0701", 220, 20);
  m_picture = new QLabel(this);
  m_picture->setObjectName("1134");
  m_picture->setGeometry(27, 94, 465, 240);
  m_picture->setPixmap(QPixmap::fromImage(cardpictures::FilterChart(465, 240)));
  resize(1129, 576);
}
