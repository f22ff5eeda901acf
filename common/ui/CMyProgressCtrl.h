#pragma once
#include <QProgressBar>

// Progress bar that draws its bar and a centred percentage itself.
class CMyProgressCtrl : public QProgressBar {
  Q_OBJECT
 public:
  explicit CMyProgressCtrl(QWidget* parent = nullptr);

  // Percentage and bar width as drawn for a client width.
  static int Percent(int lower, int upper, int position);
  static int BarWidth(int lower, int upper, int position, int width);
  QString PercentText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
