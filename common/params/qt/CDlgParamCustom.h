#pragma once
#include <QDialog>
#include <QStringList>

class CSysParam;
class QTableWidget;

// Puts the custom parameter group together (dialog 141, "自定义功能码组"):
// all parameters on the left, the group on the right; every change is
// written to table CUSTOMS at once and the custom list reloaded from it.
class CDlgParamCustom : public QDialog {
  Q_OBJECT
 public:
  explicit CDlgParamCustom(CSysParam& sys, QWidget* parent = nullptr);
  ~CDlgParamCustom() override;

  QTableWidget* AllList() const { return m_all; }
  QTableWidget* GroupList() const { return m_group; }

 signals:
  // The dialog goes away: the editor rebuilds its custom group.
  void CustomGroupChanged();

 public slots:
  void OnAdd();
  void OnRemove();
  void OnAddAll();
  void OnRemoveAll();

 protected:
  void timerEvent(QTimerEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RefillGroup();
  QStringList SelectedCodes(QTableWidget* list) const;

  CSysParam& m_sys;
  QTableWidget* m_all = nullptr;
  QTableWidget* m_group = nullptr;
  int m_leftClicked = -1, m_rightClicked = -1;
  QString m_caption1, m_caption2;
  int m_ticks = 0;
};
