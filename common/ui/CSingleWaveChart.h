#pragma once
#include <QFont>
#include <QLineF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

// Speed-over-time profile of one positioning move: ramp up, constant speed,
// ramp down and wait, with dimension arrows and the four values.
class CSingleWaveChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kControlId = 130;
  static constexpr double kTailTime = 0.04285714285714286;

  struct Profile {
    double accelerationTime = 0.257;  // drawn, seconds
    double constantTime = 5.743;
    double decelerationTime = 0.257;
    double totalTime = 0.257 + 5.743 + 0.257 + kTailTime;
    int shownSpeed = 0;
    int shownAcceleration = 0;  // ms
    int shownDeceleration = 0;  // ms
  };
  // The profile SetProfile draws for these inputs.
  static Profile ComputeProfile(int speed, int waitMs, double distance, unsigned decelerationMs,
                                unsigned accelerationMs, const QString& unit);

  explicit CSingleWaveChart(QWidget* parent = nullptr);

  bool SetProfile(int speed, int waitMs, double distance, unsigned decelerationMs, unsigned accelerationMs);
  void SetSpeedUnit(const QString& unit) {
    m_unit = unit;
    m_labelsFor = QSize();
  }

  const Profile& CurrentProfile() const { return m_profile; }
  QString AccelerationLabel() const { return m_accLabel; }
  QString DecelerationLabel() const { return m_decLabel; }
  QString WaitLabel() const { return m_waitLabel; }
  QString SpeedLabel() const { return m_speedLabel; }
  // Corner points P0..P4 of the profile for a client area of w x h.
  std::array<QPoint, 5> ProfilePoints(int w, int h) const;
  // Every straight line the chart draws for a client area of w x h: axes,
  // profile, extension lines and dimension arrows.
  std::vector<QLineF> DrawnLines(int w, int h) const;
  // Boxes of the axis titles ("Speed[..]", "Time[ms]").
  std::array<QRect, 2> TitleRects(int w, int h) const;
  // Boxes of the acceleration, deceleration, wait and speed labels: each on
  // one line, inside the chart, clear of the drawn lines, titles and each other
  // wherever the chart has room for that.
  std::array<QRect, 4> LabelRects(int w, int h) const;
  static QFont LabelFont();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<QRect, 4> PlaceLabels(int w, int h) const;

  Profile m_profile;
  // The label boxes last placed, and for which size.
  mutable std::array<QRect, 4> m_labels{};
  mutable QSize m_labelsFor;
  QString m_unit, m_accLabel, m_decLabel, m_waitLabel, m_speedLabel;
};
