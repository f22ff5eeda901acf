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
  if (Busy() || !CheckHomingParams()) return;
  const HomingModeItem* row = m_selector.Current();
  const HomingParams p = m_params;
  const int offsetType = ControlAs<QComboBox>(IDC_OFFSET_TYPE) ? ControlAs<QComboBox>(IDC_OFFSET_TYPE)->currentIndex() : -1;
  bool master = false, slave = false;
  GantryLink* link = m_link.get();
  if (!RunDrive([&] {
        master = homing::Download(m_target, m_homingForm, row, p);
        if (!master) return;
        slave = row && link->WriteSlaveRegister(10, homing::kMethod, static_cast<uint32_t>(row->method) & 0xFFFF) &&
                link->WriteSlaveRegister(10, homing::kHighSpeed, static_cast<uint32_t>(p.highSpeed)) &&
                link->WriteSlaveRegister(10, homing::kLowSpeed, static_cast<uint32_t>(p.lowSpeed)) &&
                link->WriteSlaveRegister(10, homing::kAcceleration, static_cast<uint32_t>(p.acceleration)) &&
                link->WriteSlaveRegister(10, homing::kOffset, static_cast<uint32_t>(p.offset)) &&
                link->WriteSlaveRegister(10, homing::kTimeout, static_cast<uint32_t>(::TruncateToHundredths(p.timeout))) &&
                link->WriteSlaveParamValue(homing::kOffsetTypeCode, offsetType);
      }))
    return;
  if (!master) Tell(U("主轴下载参数失败，请检查连接是否断开！"));
  else Tell(slave ? U("回零参数下载成功！") : U("从轴下载参数失败，请检查连接是否断开！"));
}
