#pragma once
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

// The overload curve's plot: one series ("过载曲线") of (current %, time s)
// points with axis titles; the axes follow the points.
class COverloadCurveChart : public QWidget {
  Q_OBJECT
 public:
  explicit COverloadCurveChart(QWidget* parent = nullptr);
  void SetPoints(std::vector<std::pair<double, double>> points);
  const std::vector<std::pair<double, double>>& Points() const { return m_points; }
  QString SeriesName() const { return QString::fromUtf8("过载曲线"); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<std::pair<double, double>> m_points;
};
