#pragma once
#include <functional>

class CInterfaceModbusRtu;
class CMechanicalBodeChart;
class QWidget;

// What the main program sees of the frequency-response library: the owner
// of the one FRF window, created on demand and handed the program's
// drive-access object (never owned).
class CChartWrapper {
 public:
  CChartWrapper() = default;
  ~CChartWrapper();
  // Copies the window pointer only.
  CChartWrapper& operator=(const CChartWrapper& other);
  CChartWrapper(const CChartWrapper& other) = default;

  // The FRF window, made when there is none or when the user closed the
  // last one; an open window is returned unchanged. It starts hidden: the
  // caller shows and centres it.
  // openPoleIdentification: the program's pole-identification window, the
  // yes of a start's question when the drive's identification is missing.
  QWidget* Create(CInterfaceModbusRtu* drive, QWidget* parent, std::function<void()> openPoleIdentification = {});
  // Deletes the window, if any.
  void Destroy();
  // The modal form: a window of its own, run until the user closes it.
  void ShowDlg(CInterfaceModbusRtu* drive);

  CMechanicalBodeChart* Dialog() const { return m_pDlg; }

 private:
  CMechanicalBodeChart* m_pDlg = nullptr;
};
