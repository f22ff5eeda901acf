// Checks of a window as a user sees it: every control inside its area, none
// cut shorter than its contents need, none lying over another, and the
// control found at each one's centre being that control.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QStyle>
#include <QWidget>
#include <string>
#include <vector>

namespace layoutprobe {

inline QRect In(QWidget* w, QWidget* top) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

inline std::string NameOf(QWidget* w) {
  return (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString()) + " \"" +
         w->property("text").toString().toStdString() + "\"";
}

// The width a control needs to show its contents whole. A push button's
// size hint holds the style's minimum button width on top of its text, so
// a small button with a short text ("=") counts as whole when text and
// icon fit.
inline int NeededWidth(QWidget* w) {
  const int hint = std::max(w->minimumSize().width(), w->minimumSizeHint().width());
  auto* button = qobject_cast<QPushButton*>(w);
  if (!button) return hint;
  QString text = button->text();
  text.remove('&');
  int need = button->fontMetrics().horizontalAdvance(text) + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
  if (!button->icon().isNull()) need += button->iconSize().width() + 4;
  return std::min(hint, need);
}

// Each widget lies inside the area, no two overlap, none is drawn smaller
// than its contents need, and the widget at its centre is itself (nothing
// lies over it).
inline void ExpectClear(QWidget* top, const std::vector<QWidget*>& widgets, const QRect& area, const std::string& where) {
  for (size_t i = 0; i < widgets.size(); ++i) {
    QWidget* w = widgets[i];
    const std::string name = where + " " + NameOf(w);
    ASSERT_TRUE(w->isVisible()) << name;
    const QRect r = In(w, top);
    EXPECT_TRUE(area.contains(r)) << name << " lies outside";
    EXPECT_GE(w->width(), NeededWidth(w)) << name << " is cut";
    EXPECT_GE(w->height(), std::max(w->minimumSize().height(), w->minimumSizeHint().height())) << name << " is cut";
    for (size_t j = i + 1; j < widgets.size(); ++j)
      EXPECT_FALSE(r.intersects(In(widgets[j], top))) << name << " overlaps " << NameOf(widgets[j]);
    QWidget* hit = top->childAt(r.center());
    EXPECT_TRUE(hit == w || w->isAncestorOf(hit)) << name << " lies under " << (hit ? NameOf(hit) : "nothing");
  }
}

// The controls a user reads or works in a window: buttons, labels with
// text, edits, lists to choose from, spin boxes, bars and sliders that are
// visible, leaving out the parts of other controls (a combo box's edit, an
// item view's editors).
inline std::vector<QWidget*> Controls(QWidget* top) {
  std::vector<QWidget*> out;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(top) || w->isWindow()) continue;
    bool inside = false;
    for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
      if (p->isWindow() || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractItemView*>(p) ||
          qobject_cast<QAbstractSpinBox*>(p))
        inside = true;
    if (inside) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().trimmed().isEmpty()) continue;
    } else if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) &&
               !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QProgressBar*>(w) && !qobject_cast<QSlider*>(w)) {
      continue;
    }
    out.push_back(w);
  }
  return out;
}

// A top-level window: its outer frame inside the screen's available area
// and its controls clear of one another.
inline void ExpectWindowClear(QWidget* window, const std::string& where) {
  const QRect screen = window->screen() ? window->screen()->availableGeometry()
                                        : QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window->frameGeometry()))
      << where << " lies outside the screen: " << window->frameGeometry().x() << "," << window->frameGeometry().y()
      << " " << window->frameGeometry().width() << "x" << window->frameGeometry().height();
  ExpectClear(window, Controls(window), window->rect(), where);
}

// The visible top-level window of type D, waited for up to ms.
template <class D>
D* ShownWindow(int ms = 3000) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
    if (t.elapsed() > ms) return nullptr;
    QTest::qWait(10);
  }
}

inline std::string Where(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// A window placed on `on` (global): centred on it unless the edge of `area`
// pushed it, inside the screen and clear; its picture is saved as
// <folder>/<program>-<name>-<width>x<height>.png for the screen's size.
inline void ExpectCentredAndClear(QWidget* window, const QRect& on, const QRect& area, const QString& folder,
                                  const QString& program, const QString& name) {
  ASSERT_NE(window, nullptr) << name.toStdString();
  QTest::qWait(300);
  SCOPED_TRACE(name.toStdString());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect outer = window->frameGeometry();
  EXPECT_TRUE(area.contains(outer)) << Where(outer) << " outside " << Where(area);
  if (outer.height() < area.height() - 2 && outer.width() < area.width() - 2) {
    const QPoint offset = outer.center() - on.center();
    EXPECT_LE(std::abs(offset.x()), 2) << Where(outer) << " on " << Where(on);
    EXPECT_LE(std::abs(offset.y()), 2) << Where(outer) << " on " << Where(on);
  }
  ExpectWindowClear(window, name.toStdString());
  QDir().mkpath(folder);
  EXPECT_TRUE(window->grab().save(
      QString("%1/%2-%3-%4x%5.png").arg(folder, program, name).arg(screen.width()).arg(screen.height())));
}

// A modeless window opened from frame: centred on it, inside the screen's
// available area and clear.
inline void ExpectPlacedAndClear(QWidget* window, QWidget* frame, const QString& folder, const QString& program,
                                 const QString& name) {
  ExpectCentredAndClear(window, frame->frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry(), folder,
                        program, name);
}

// A window kept inside a part of its frame (its document area): centred on
// that part, whole inside it, and clear.
inline void ExpectPlacedInsideAndClear(QWidget* window, QWidget* region, const QString& folder, const QString& program,
                                       const QString& name) {
  const QRect inside(region->mapToGlobal(QPoint(0, 0)), region->size());
  ExpectCentredAndClear(window, inside, inside, folder, program, name);
}

}  // namespace layoutprobe
