#include "CAnalogOutputSettingChildDlg.h"

#include <QPainter>

#include "CardPictures.h"
#include "ColorRef.h"
#include "CxStatic.h"

CxStatic* CardCaption(QWidget* parent, const char* text, int y, int width) {
  auto* c = new CxStatic(parent);
  c->SetText(QString::fromUtf8(text));
  c->SetBkColor(MakeColorRef(224, 239, 239), MakeColorRef(224, 239, 239));
  c->setGeometry(0, y, width, 23);
  return c;
}

CAnalogOutputSettingChildDlg::CAnalogOutputSettingChildDlg(QWidget* parent) : CSettingCard(parent) {
  m_readDone = QString::fromUtf8("上传成功");
  m_picture = cardpictures::SignalPath(900, 250, true, {QString()}, "AO");
  const int h1 = m_picture.height();
  m_t2 = h1 + 111;
  CardCaption(this, "模拟量输出AO1", 40, m_picture.width());
  CardCaption(this, "模拟量输出AO2", h1 + 88, m_picture.width());
  for (int t : {m_t1, m_t2}) {
    const bool first = t == m_t1;
    AddOption(first ? "P0356" : "P0359", 16, t + 150);
    AddNumeric(first ? "P0357" : "P0360", 290, t + 150);
    AddNumeric(first ? "P0358" : "P0361", 535, t + 45);
  }
  resize(1000, m_t2 + h1 + 20);
}

void CAnalogOutputSettingChildDlg::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.drawImage(0, m_t1, m_picture);
  p.drawImage(0, m_t2, m_picture);
  CSettingCard::paintEvent(event);
}
