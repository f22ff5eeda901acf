#include "CAnalogOutputSettingChildDlg.h"

#include <QPainter>

#include "CBaseVariableControl.h"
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
  // The picture's size; its boxes are drawn round the controls once placed.
  const int w = 900, h1 = 250;
  m_t2 = h1 + 111;
  CardCaption(this, "模拟量输出AO1", 40, w);
  CardCaption(this, "模拟量输出AO2", h1 + 88, w);
  for (int t : {m_t1, m_t2}) {
    const bool first = t == m_t1;
    AddOption(first ? "P0356" : "P0359", 16, t + 150);
    AddNumeric(first ? "P0357" : "P0360", 290, t + 150);
    AddNumeric(first ? "P0358" : "P0361", 535, t + 45);
  }
  // The option sits left of the input arrow, the first number in the box on
  // the path, the second in the box above the summing point.
  const QRect option = Controls()[0]->geometry().translated(0, -m_t1);
  auto around = [this](size_t i) {
    return cardpictures::AroundControl(Controls()[i]->geometry().translated(0, -m_t1));
  };
  m_picture = cardpictures::SignalPathAround(w, h1, option.right() + 10, around(2), {{around(1), QString()}}, "AO");
  resize(1000, m_t2 + h1 + 20);
}

void CAnalogOutputSettingChildDlg::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.drawImage(0, m_t1, m_picture);
  p.drawImage(0, m_t2, m_picture);
  CSettingCard::paintEvent(event);
}
