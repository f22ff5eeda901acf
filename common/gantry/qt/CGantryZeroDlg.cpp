#include "CGantryZeroDlg.h"

#include <QComboBox>
#include <QPushButton>

#include "CDBPARAMETER.h"
#include "GantryLink.h"
#include "MotionUnits.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

HomingForm CGantryZeroDlg::GantryForm() {
  HomingForm f = HomingFormFor(MotionForm::kSerial);
  f.table = HomingTable::kGantry;
  f.writeOnClose = false;
  return f;
}

CGantryZeroDlg::CGantryZeroDlg(std::shared_ptr<GantryLink> link, const MotionTarget& master, QWidget* parent)
    : CZeroDlg(master, GantryForm(), parent), m_link(std::move(link)) {
  setWindowTitle(U("龙门双光电回原设置"));
  if (auto* write = ControlAs<QPushButton>(IDC_WRITE)) write->setText(U("写入(主从轴)"));
}

void CGantryZeroDlg::OnWrite() {
  if (!CheckHomingParams()) return;
  struct Written {
    bool master = false, slave = false;
  };
  auto w = std::make_shared<Written>();
  const int offsetType = ControlAs<QComboBox>(IDC_OFFSET_TYPE) ? ControlAs<QComboBox>(IDC_OFFSET_TYPE)->currentIndex() : -1;
  // The button waits for its writes: a second click does nothing.
  SetEnabled(IDC_WRITE, false);
  RunDrive(
      [link = m_link, t = m_target, form = m_homingForm, row = CurrentRow(), p = m_params, offsetType, w] {
        w->master = homing::Download(t, form, row ? &*row : nullptr, p);
        if (!w->master) return;
        w->slave = row && link->WriteSlaveRegister(10, homing::kMethod, static_cast<uint32_t>(row->method) & 0xFFFF) &&
                   link->WriteSlaveRegister(10, homing::kHighSpeed, static_cast<uint32_t>(p.highSpeed)) &&
                   link->WriteSlaveRegister(10, homing::kLowSpeed, static_cast<uint32_t>(p.lowSpeed)) &&
                   link->WriteSlaveRegister(10, homing::kAcceleration, static_cast<uint32_t>(p.acceleration)) &&
                   link->WriteSlaveRegister(10, homing::kOffset, static_cast<uint32_t>(p.offset)) &&
                   link->WriteSlaveRegister(10, homing::kTimeout,
                                            static_cast<uint32_t>(::TruncateToHundredths(p.timeout))) &&
                   link->WriteSlaveParamValue(homing::kOffsetTypeCode, offsetType);
      },
      [this, w] {
        SetEnabled(IDC_WRITE, true);
        if (!w->master) Tell(U("主轴下载参数失败，请检查连接是否断开！"));
        else Tell(w->slave ? U("回零参数下载成功！") : U("从轴下载参数失败，请检查连接是否断开！"));
      });
}
