// Small widgets of the identification windows: the circular gauge with its
// pointers, the colour lamp that blinks while a run goes on, the busy
// animation, and what the windows are given by their program.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

#include "CurrentLoopTune.h"
#include "DirectPoleIdentify.h"
#include "HallIdentify.h"
#include "PhaseOrderIdentify.h"
#include "RotaryPoleIdentify.h"

class QTimer;
class QVariantAnimation;

// What the identification windows are given: the drive with the
// differences of the program that opens them.
struct IdentifyWindowContext {
  TuneDrive drive;
  RotaryPoleVariant rotary;
  // The rotary window carries the current-loop panel below its controls.
  bool rotaryWithCurrentLoop = true;
  // Escape hides the rotary window as closing does (else it is swallowed,
  // as Enter always is).
  bool rotaryEscapeHides = true;
  DirectPoleVariant pole;
  PhaseOrderVariant phase;
  CurrentLoopVariant loop;
  // The red note on the resistance and inductance above the current-loop panel.
  bool loopNote = false;
  // The current-loop level may be typed into its edit (else only "-" and
  // "+" change it); the start takes the level the edit shows either way.
  bool loopLevelTyped = false;
  HallVariant hall;
  // true: the Hall page sits inside the pole step when the motor has Hall
  // sensors; false: the pole step's box "装有霍尔" shows a button that opens
  // the Hall dialog.
  bool hallInsidePoleStep = false;
};

// Circular gauge: a scale from min to max over 270 degrees (a full circle
// when fullCircle), pointers moved over 100 ms.
class CIdentifyGauge : public QWidget {
  Q_OBJECT
 public:
  CIdentifyGauge(double min, double max, int pointers, bool fullCircle, QWidget* parent = nullptr);
  void SetPointer(int index, double value);
  double Pointer(int index) const { return m_target.at(static_cast<size_t>(index)); }
  // Pointer index drawn short (a fraction of the radius) in colour.
  void SetPointerStyle(int index, double length, QColor colour);
  QSize sizeHint() const override { return {150, 150}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double m_min, m_max;
  bool m_full;
  std::vector<double> m_shown, m_target;
  std::vector<double> m_length;
  std::vector<QColor> m_colour;
  std::vector<QVariantAnimation*> m_anim;
};

// Round lamp shading from a colour to light yellow, with an optional outline
// and blinking.
class CColorLamp : public QWidget {
  Q_OBJECT
 public:
  explicit CColorLamp(QWidget* parent = nullptr);
  void SetColours(QColor fill, QColor outline, bool withOutline);
  void SetBlinking(bool on);
  bool Blinking() const;
  QColor Fill() const { return m_fill; }
  QSize sizeHint() const override { return {25, 25}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor m_fill{255, 140, 0}, m_outline{255, 69, 0};
  bool m_withOutline = true;
  bool m_dim = false;
  QTimer* m_timer;
};

// Busy animation: a ring of dots turning one step every 200 ms while it plays.
class CBusyAnimation : public QWidget {
  Q_OBJECT
 public:
  explicit CBusyAnimation(QWidget* parent = nullptr);
  void Play(bool on);
  bool Playing() const;
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int m_frame = 0;
  QTimer* m_timer;
};
