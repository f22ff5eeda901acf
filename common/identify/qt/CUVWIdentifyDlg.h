#pragma once
#include <memory>
#include <QWidget>

#include "IdentifyWidgets.h"
#include "TuneWindowSupport.h"

class QLabel;
class QPushButton;

// Step 1 of the direct-drive window: the UVW phase-order identification,
// with the phase-order state (serial program).
class CUVWIdentifyDlg : public QWidget, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  CUVWIdentifyDlg(const IdentifyWindowContext& context, QWidget* parent = nullptr);
  ~CUVWIdentifyDlg() override;

  void OnStart();
  PhaseOrderSession& Session() { return m_session; }
  QPushButton* StartButton() const { return m_start; }
  QLabel* StateText() const { return m_state; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnReport(int msg, int64_t w, int64_t l);

  QPushButton* m_start;
  QLabel* m_state;
  TuneWindowWork m_work{this, Commands()};
  // Held by the window's work, which may end after the window (Hold).
  std::shared_ptr<PhaseOrderSession> m_sessionHold;
  PhaseOrderSession& m_session;
};

// The information icon and a note beside it.
QWidget* IdentifyNote(const QString& text, QWidget* parent);
// A push button of the identification windows, wide enough that its text
// keeps a margin of about one character height on each side.
QPushButton* IdentifyButton(const QString& text, QWidget* parent);
