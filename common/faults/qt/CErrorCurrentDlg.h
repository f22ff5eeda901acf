#pragma once
#include "TCard.h"
#include <memory>

#include "FaultScreenContext.h"

class CErrorDetailChildDlg;
class CThread;
class QPushButton;

// The current-fault page of the fault manager: the details of the fault the
// status poll last saw, a refresh and a fault reset.
class CErrorCurrentDlg : public TCard {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 6130;

  CErrorCurrentDlg(const FaultScreenContext& context, QWidget* parent = nullptr);
  ~CErrorCurrentDlg() override;

  void OnRefresh();
  void OnReset();

  CErrorDetailChildDlg* Panel() const { return m_panel; }
  QPushButton* RefreshButton() const { return m_refresh; }
  QPushButton* ResetButton() const { return m_reset; }

 private:
  int Message(const QString& text);

  FaultScreenContext m_context;
  QPushButton* m_refresh = nullptr;
  QPushButton* m_reset = nullptr;
  CErrorDetailChildDlg* m_panel = nullptr;
  std::unique_ptr<CThread> m_worker;
};
