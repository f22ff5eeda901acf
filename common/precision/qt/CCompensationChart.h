#pragma once
#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

// Compensation over point index: one or two line series, axis titles, axes
// scaled to the data.
class CCompensationChart : public QWidget {
  Q_OBJECT
 public:
  struct Series {
    QString name;
    QColor color;
    QVector<QPointF> points;
  };
  explicit CCompensationChart(QWidget* parent = nullptr);
  void SetSeries(QVector<Series> series);
  void SetTitles(const QString& x, const QString& y);
  const QVector<Series>& AllSeries() const { return m_series; }
  QSize sizeHint() const override { return {420, 240}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVector<Series> m_series;
  QString m_xTitle, m_yTitle;
};
