#pragma once
#include <QWidget>

#include "TuneWindowSupport.h"

class CETuneDlg;
class CSTuneDlg;
class QTabWidget;

// Automatic gain adjustment tab: response level ("单参数") and automatic
// tuning ("自调整").
class CAutoTuneDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CAutoTuneDlg(const TuneWindowContext& context, QWidget* parent = nullptr);
  ~CAutoTuneDlg() override;
  QTabWidget* Tabs() const { return m_tabs; }
  CSTuneDlg* ResponseLevelPage() const { return m_stune; }
  CETuneDlg* AutoTunePage() const { return m_etune; }

 private:
  QTabWidget* m_tabs;
  CSTuneDlg* m_stune;
  CETuneDlg* m_etune;
};
