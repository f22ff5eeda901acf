#include "CDigitalSettingChildDlg.h"

#include <QFrame>

#include "CBaseDIDOSettingControl.h"

CDigitalSettingChildDlg::CDigitalSettingChildDlg(const std::vector<IOConfigParam>& di,
                                                 const std::vector<IOConfigParam>& dout, QWidget* parent)
    : CSettingCard(parent) {
  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setGeometry(10, 50, 900, 1);
  const int y0 = separator->height() + 60;
  int h = 0, w = 200;
  int y = y0;
  for (const IOConfigParam& d : di) {
    y += h;
    CBaseDIDOSettingControl* row = AddRow(QString::fromStdString(d.Name), d.FuncName, d.PolarityName, 20, y);
    if (h == 0) {
      h = row->height();
      w = row->width();
    }
  }
  // Without DI rows the DO rows start at y0 with the default width.
  y = y0;
  for (const IOConfigParam& d : dout) {
    y += h;
    AddRow(QString::fromStdString(d.Name), d.FuncName, d.PolarityName, 20 + w + 20, y);
  }
}
