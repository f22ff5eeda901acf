// Controls that draw themselves or report to their parent: the speed
// profile, the hold-to-jog button and splitter bar, the seven-segment
// digit, the progress bar and tip edit, the coloured static, the shaped
// button, the tooltip combo and the picture control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cmath>

#include "CJOGButton.h"
#include "CLabel.h"
#include "CMyProgressCtrl.h"
#include "CPictureCtrl.h"
#include "CQornButton.h"
#include "CSingleWaveChart.h"
#include "CSplitterControl.h"
#include "CTipEdit.h"
#include "CXTipComboBox.h"
#include "CXTipListBox.h"
#include "CxStatic.h"
#include "CMyMemDC.h"
#include "Clcd7.h"
#include "PictureOnFailure.h"

namespace {

TEST(SingleWaveChart, ProfileArithmetic) {
  const double tail = CSingleWaveChart::kTailTime;
  struct Case {
    const char* name;
    int speed, wait;
    double distance;
    unsigned dec, acc;
    const char* unit;
    double constant, accel, decel, total;
    int shownSpeed, shownRamp;
  } cases[] = {
      {"trapezoid", 1000, 100, 10000, 200, 200, "mm/s", 9.8, 2.65, 2.65, 9.8 + 5.3 + tail + 0.1, 1000, 200},
      {"triangle", 1000, 0, 100, 500, 500, "mm/s", 0, 0.5, 0.5, 1.0 + tail, 447, 223},
      // 2 revolutions at 600 rpm: 0.2 s less the half ramps.
      {"rpm trapezoid", 600, 0, 2, 100, 100, "rpm", 0.1, 0.125, 0.125, 0.35 + tail, 600, 100},
      // 0.1 revolution never reaches 600 rpm: peak sqrt(10) rps = 190 rpm.
      {"RPM in capitals", 600, 0, 0.1, 100, 100, "RPM", 0, 0.1, 0.1, 0.2 + tail, 190, 31},
      // No speed: nothing to divide by, no constant part.
      {"zero speed", 0, 50, 100, 200, 200, "mm/s", 0, 0.2, 0.2, 0.4 + tail + 0.05, 0, 200},
      // Instant ramps never divide by zero either.
      {"zero ramps", 1000, 0, 500, 0, 0, "mm/s", 0.5, 0.125, 0.125, 0.75 + tail, 1000, 0},
      {"one instant ramp", 1000, 0, 100, 400, 0, "mm/s", 0, 0, 0.4, 0.4 + tail, 707, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = CSingleWaveChart::ComputeProfile(c.speed, c.wait, c.distance, c.dec, c.acc, c.unit);
    EXPECT_NEAR(p.constantTime, c.constant, 1e-9);
    EXPECT_NEAR(p.accelerationTime, c.accel, 1e-9);
    EXPECT_NEAR(p.decelerationTime, c.decel, 1e-9);
    EXPECT_NEAR(p.totalTime, c.total, 1e-9);
    EXPECT_EQ(p.shownSpeed, c.shownSpeed);
    EXPECT_EQ(p.shownAcceleration, c.shownRamp);
    EXPECT_EQ(p.shownDeceleration, c.shownRamp);
  }
}

TEST(SingleWaveChart, LabelsAndDrawnProfile) {
  CSingleWaveChart chart;
  chart.resize(430, 260);
  chart.SetSpeedUnit("mm/s");
  ASSERT_TRUE(chart.SetProfile(1000, 100, 100, 500, 500));
  EXPECT_EQ(chart.SpeedLabel(), "速度:447 mm/s");
  EXPECT_EQ(chart.AccelerationLabel(), "加速时间:223 ms");
  EXPECT_EQ(chart.DecelerationLabel(), "减速时间:223 ms");
  EXPECT_EQ(chart.WaitLabel(), "等待时间:100 ms");

  // S = 300 pixels for T = 1.1428... s: 0.5 s ramps are 131 pixels each.
  auto pts = chart.ProfilePoints(430, 260);
  EXPECT_EQ(pts[0], QPoint(40, 200));
  EXPECT_EQ(pts[1], QPoint(171, 60));
  EXPECT_EQ(pts[2], QPoint(171, 60));
  EXPECT_EQ(pts[3], QPoint(302, 200));
  EXPECT_EQ(pts[4], QPoint(340, 200));
  QImage img = chart.grab().toImage();
  // The profile's teal line runs through the middle of the ramp up.
  const int x = (pts[0].x() + pts[1].x()) / 2, y = (pts[0].y() + pts[1].y()) / 2;
  bool teal = false;
  for (int dy = -2; dy <= 2; ++dy)
    if (QColor(img.pixel(x, y + dy)) == QColor(0, 128, 128)) teal = true;
  EXPECT_TRUE(teal);
  SavePictureOnFailure(img, "speed-profile");
}

// Each label stays on one line inside the chart, clear of every drawn line,
// the axis titles and the other labels, for the sizes and moves the jog and
// task windows show: short ramps, a short wait, a peak that is only a spike.
TEST(SingleWaveChart, LabelsKeepClearOfLinesAndEachOther) {
  struct Case {
    int w, h, speed, wait;
    double distance;
    unsigned dec, acc;
    const char* unit;
  } cases[] = {
      {430, 260, 1000, 100, 100, 500, 500, "mm/s"},  {912, 198, 200, 10, 10000, 10, 10, "mm/s"},
      {560, 198, 200, 10, 10000, 10, 10, "mm/s"},    {400, 560, 2500, 500, 32, 100, 100, "mm/s"},
      {600, 300, 3000, 0, 100000, 300, 300, "rpm"},  {560, 200, 1, 10000, 1, 1000, 1000, "rpm"},
  };
  for (const Case& c : cases) {
    CSingleWaveChart chart;
    chart.resize(c.w, c.h);
    chart.SetSpeedUnit(c.unit);
    ASSERT_TRUE(chart.SetProfile(c.speed, c.wait, c.distance, c.dec, c.acc));
    const auto boxes = chart.LabelRects(c.w, c.h);
    const auto lines = chart.DrawnLines(c.w, c.h);
    const auto titles = chart.TitleRects(c.w, c.h);
    const QFontMetrics fm(CSingleWaveChart::LabelFont());
    const QString texts[] = {chart.AccelerationLabel(), chart.DecelerationLabel(), chart.WaitLabel(),
                             chart.SpeedLabel()};
    const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + chart.SpeedLabel().toStdString();
    for (size_t i = 0; i < boxes.size(); ++i) {
      const QRect& b = boxes[i];
      SCOPED_TRACE(where + " " + texts[i].toStdString());
      EXPECT_TRUE(QRect(0, 0, c.w, c.h).contains(b)) << b.x() << "," << b.y() << " " << b.width() << "x" << b.height();
      EXPECT_GE(b.width(), fm.horizontalAdvance(texts[i]));
      EXPECT_GE(b.height(), fm.height());
      for (const QLineF& l : lines) {
        // A line crossing the box meets one of its edges or ends inside it.
        const QRectF r(b);
        bool crosses = r.contains(l.p1()) || r.contains(l.p2());
        for (const QLineF& e : {QLineF(r.topLeft(), r.topRight()), QLineF(r.topRight(), r.bottomRight()),
                                QLineF(r.bottomRight(), r.bottomLeft()), QLineF(r.bottomLeft(), r.topLeft())})
          crosses = crosses || l.intersects(e, nullptr) == QLineF::BoundedIntersection;
        EXPECT_FALSE(crosses) << l.x1() << "," << l.y1() << " - " << l.x2() << "," << l.y2();
      }
      for (const QRect& t : titles) EXPECT_FALSE(t.intersects(b));
      for (size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(b.adjusted(-3, 0, 3, 0).intersects(boxes[j])) << j;
    }
    SavePictureOnFailure(chart.grab().toImage(), "speed-profile-labels");
  }
}

TEST(JogButton, ReportsPressAndReleaseWithItsId) {
  QWidget parent;
  CJOGButton button(&parent, 1000);
  button.resize(80, 30);
  parent.show();
  std::vector<unsigned> commands;
  QObject::connect(&button, &CJOGButton::Command, [&](unsigned w) { commands.push_back(w); });
  QTest::mousePress(&button, Qt::LeftButton);
  ASSERT_EQ(commands.size(), 1u) << "pressed is told at once, not at the release";
  QTest::mouseRelease(&button, Qt::LeftButton);
  EXPECT_EQ(commands, (std::vector<unsigned>{1000u | (0x201u << 16), 1000u | (0x202u << 16)}));
}

TEST(SplitterControl, OrientationRangeAndDrag) {
  QWidget parent;
  parent.resize(800, 600);
  parent.show();
  CSplitterControl vertical, horizontal;
  vertical.Create(QRect(200, 10, 10, 200), &parent, 11);
  horizontal.Create(QRect(10, 300, 200, 10), &parent, 12);
  EXPECT_EQ(vertical.GetOrientation(), CSplitterControl::kVertical);
  EXPECT_EQ(vertical.width(), 3);
  EXPECT_EQ(horizontal.GetOrientation(), CSplitterControl::kHorizontal);
  EXPECT_EQ(horizontal.height(), 3);

  std::vector<std::pair<int, int>> notes;
  for (CSplitterControl* bar : {&vertical, &horizontal})
    QObject::connect(bar, &CSplitterControl::Notify, [&](int id, unsigned code, int delta) {
      EXPECT_EQ(code, 0x401u);
      notes.emplace_back(id, delta);
    });
  auto drag = [](CSplitterControl& bar, QPoint by) {
    QPoint mid(1, bar.height() / 2);
    if (bar.GetOrientation() == CSplitterControl::kHorizontal) mid = QPoint(bar.width() / 2, 1);
    QTest::mousePress(&bar, Qt::LeftButton, {}, mid);
    QMouseEvent move(QEvent::MouseMove, QPointF(mid + by), bar.mapToGlobal(QPointF(mid + by)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    EXPECT_TRUE(bar.DragLine()->isVisible());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, mid + by);
    EXPECT_FALSE(bar.DragLine()->isVisible());
  };
  const int x0 = vertical.x();
  drag(vertical, QPoint(300, 0));
  EXPECT_EQ(vertical.x(), x0) << "without a range the bar cannot move";
  vertical.SetRange(100, 50);
  drag(vertical, QPoint(300, 0));
  EXPECT_EQ(vertical.x(), x0 + 50);
  horizontal.SetRange(40, 40);
  drag(horizontal, QPoint(0, -100));
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{11, 0}, {11, 50}, {12, -40}}));

  QWidget pane(&parent);
  pane.setGeometry(10, 10, 100, 100);
  CSplitterControl::ChangeWidth(&pane, 20, 1);
  EXPECT_EQ(pane.geometry(), QRect(10, 10, 120, 100));
  CSplitterControl::ChangeWidth(&pane, 5, 2);
  EXPECT_EQ(pane.geometry(), QRect(5, 10, 125, 100));
  CSplitterControl::ChangeHeight(&pane, 7, 3);
  CSplitterControl::ChangeHeight(&pane, 3, 4);
  EXPECT_EQ(pane.geometry(), QRect(5, 7, 125, 110));
  CSplitterControl::ChangeHeight(&pane, 3, 1);
  EXPECT_EQ(pane.geometry(), QRect(5, 7, 125, 110));
}

// Collects the digit's posted messages.
struct Lcd {
  Lcd() {
    digit.setGeometry(0, 0, 17, 24);
    digit.m_on = Qt::red;
    QObject::connect(&digit, &Clcd7::PostMessage, [this](unsigned m, int id, int) {
      EXPECT_EQ(id, 4);
      messages.push_back(m);
    });
  }
  void Paint() {
    digit.grab();
    QApplication::processEvents();
  }
  QWidget parent;
  Clcd7 digit{&parent, 4};
  std::vector<unsigned> messages;
};

TEST(SevenSegment, WrapsReportsAndLightsSegments) {
  Lcd lcd;
  lcd.digit.m_value = 9;
  lcd.Paint();
  EXPECT_EQ(lcd.digit.m_thickness, 4) << "a quarter of 17";
  EXPECT_EQ(lcd.messages, (std::vector<unsigned>{0x403}));
  lcd.messages.clear();
  lcd.digit.m_value = 10;
  lcd.Paint();
  EXPECT_EQ(lcd.digit.m_value, 0);
  EXPECT_EQ(lcd.messages, (std::vector<unsigned>{0x401, 0x403}));
  lcd.messages.clear();
  lcd.digit.m_value = -1;
  lcd.Paint();
  EXPECT_EQ(lcd.digit.m_value, 9);
  EXPECT_EQ(lcd.messages, (std::vector<unsigned>{0x402, 0x403}));
  lcd.messages.clear();
  lcd.Paint();
  EXPECT_TRUE(lcd.messages.empty()) << "the same value again reports nothing";

  // Every value lights its segments: probe the middle of each polygon.
  const char* lit[16] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc",
                         "abcdefg", "abcdfg", "abcefg", "cdefg", "deg", "bcdeg", "adefg", "aefg"};
  const char names[7] = {'a', 'd', 'g', 'f', 'e', 'b', 'c'};
  lcd.digit.m_max = 15;
  for (int v = 0; v < 16; ++v) {
    lcd.digit.m_value = v;
    QImage img = lcd.digit.grab().toImage();
    for (int s = 0; s < 7; ++s) {
      std::vector<QPoint> poly = Clcd7::SegmentPolygon(s, 17, 24, 4, 1);
      int sx = 0, sy = 0;
      for (const QPoint& p : poly) {
        sx += p.x();
        sy += p.y();
      }
      QPoint centre(sx / static_cast<int>(poly.size()), sy / static_cast<int>(poly.size()));
      const bool expected = std::string(lit[v]).find(names[s]) != std::string::npos;
      EXPECT_EQ(QColor(img.pixel(centre)) == QColor(Qt::red), expected) << "value " << v << " segment " << names[s];
    }
  }
}

TEST(SevenSegment, DragStepsOncePerMove) {
  Lcd lcd;
  lcd.digit.m_max = 9;
  lcd.digit.m_value = 2;
  lcd.parent.show();
  QTest::mousePress(&lcd.digit, Qt::LeftButton, {}, QPoint(2, 10));
  auto move = [&](int x) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, 10), lcd.digit.mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&lcd.digit, &e);
  };
  move(37);
  EXPECT_EQ(lcd.digit.m_value, 3) << "35 pixels in one move is one step";
  move(30);
  EXPECT_EQ(lcd.digit.m_value, 3) << "7 pixels back is not enough";
  move(20);
  EXPECT_EQ(lcd.digit.m_value, 2);
  QTest::mouseRelease(&lcd.digit, Qt::LeftButton, {}, QPoint(20, 10));
}

TEST(ProgressCtrl, PercentTextAndBar) {
  struct Case {
    int lower, upper, pos, percent, bar;
  } cases[] = {{0, 200, 50, 25, 50}, {0, 0, 0, 0, 0}, {0, 100, 100, 100, 200}, {50, 150, 100, 100, 200}};
  for (const Case& c : cases) {
    EXPECT_EQ(CMyProgressCtrl::Percent(c.lower, c.upper, c.pos), c.percent);
    EXPECT_EQ(CMyProgressCtrl::BarWidth(c.lower, c.upper, c.pos, 200), c.bar);
  }
  CMyProgressCtrl bar;
  bar.resize(200, 20);
  bar.setRange(0, 200);
  bar.setValue(50);
  EXPECT_EQ(bar.PercentText(), "25%");
  QImage img = bar.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(128, 128, 255)) << "the bar's first quarter";
  EXPECT_NE(QColor(img.pixel(60, 2)), QColor(128, 128, 255));
  bar.setRange(0, 0);
  EXPECT_EQ(bar.PercentText(), "0%");
  img = bar.grab().toImage();
  EXPECT_NE(QColor(img.pixel(2, 2)), QColor(128, 128, 255)) << "an empty range has no bar";
}

TEST(TipEdit, ShowsTheHintInGreyWhileEmptyAndUnfocused) {
  QWidget w;
  CTipEdit edit(&w);
  QLineEdit other(&w);
  other.move(0, 40);
  edit.SetTipText("code or name");
  w.show();
  QApplication::setActiveWindow(&w);
  edit.setFocus();
  other.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(edit.text(), "code or name");
  EXPECT_TRUE(edit.ShowsHint());
  EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(192, 192, 192));
  edit.setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(edit.text().isEmpty());
  QTest::keyClicks(&edit, "code or name");
  EXPECT_TRUE(edit.ShowsHint()) << "typed hint text is taken for the hint";
  other.setFocus();
  edit.setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(edit.text().isEmpty());
}

TEST(ColouredStatic, SplitsLinesAsItDraws) {
  QFont font;
  font.setPixelSize(12);
  QFontMetrics fm(font);
  const int wide = 1000;
  struct Case {
    QString text;
    int width;
    QStringList lines;
  } cases[] = {
      {"ab\r\ncd", wide, {"ab", "cd"}},
      {"ab\n\ncd", wide, {"ab\n\ncd"}},
      {"one two three", fm.horizontalAdvance("one two th"), {"one two", "three"}},
      {"abcdef", fm.horizontalAdvance("abcd"), {"abcd", "ef"}},
      {"abc", 1, {"a", "b", "c"}},  // narrower than a letter: still ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(CxStatic::SplitLines(c.text, c.width, fm), c.lines);
  }
}

TEST(ColouredStatic, BackgroundAndDroppedBitmaps) {
  CxStatic label;
  label.resize(60, 30);
  label.SetBkColor(0, 0x0000FF);
  QImage img = label.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(30, 15)), QColor(255, 0, 0));

  QTemporaryDir dir;
  QImage green(8, 8, QImage::Format_RGB32);
  green.fill(QColor(0, 255, 0));
  const QString bmp = dir.filePath("PIC.BMP");
  ASSERT_TRUE(green.save(bmp, "BMP"));
  EXPECT_FALSE(label.DropFiles({bmp, bmp})) << "two files at once are ignored";
  EXPECT_FALSE(label.DropFiles({dir.filePath("a.png")}));
  EXPECT_TRUE(label.DropFiles({bmp}));
  EXPECT_EQ(label.Text(), bmp);
  img = label.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(30, 15)), QColor(0, 255, 0)) << "the picture covers the control";

}

TEST(MemoryDC, DrawsOffscreenAndCopiesOnClose) {
  QImage target(40, 20, QImage::Format_ARGB32);
  target.fill(QColor(0, 0, 255));
  {
    QPainter painter(&target);
    QRect r(10, 0, 20, 20);
    {
      CMyMemDC dc(&painter, &r, true);
      EXPECT_TRUE(dc.IsOffscreen());
      dc->fillRect(QRect(20, 0, 10, 20), Qt::red);
      painter.fillRect(QRect(10, 0, 5, 20), Qt::green);  // overdrawn when the copy lands
    }
    painter.setBackground(Qt::white);
    QRect left(0, 0, 5, 20);
    CMyMemDC plain(&painter, &left, false);
  }
  EXPECT_EQ(QColor(target.pixel(12, 5)), QColor(0, 0, 255)) << "the copied background";
  EXPECT_EQ(QColor(target.pixel(25, 5)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(target.pixel(35, 5)), QColor(0, 0, 255)) << "outside the rectangle";
  EXPECT_EQ(QColor(target.pixel(2, 5)), QColor(255, 255, 255)) << "filled with the background colour";
}

TEST(ShapedButton, ClickPostsItsRangeMessages) {
  struct Case {
    int id;
    std::vector<unsigned> messages;
    bool closes;
  } cases[] = {
      {0x2101, {0x402, 0x401}, false}, {0x3005, {0x402, 0x401}, false}, {0x2011, {0x402, 0x4C8}, false},
      {0x2002, {0x402}, true},         {0x1234, {0x402}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QWidget parent;
    parent.show();
    CQornButton button(&parent, c.id);
    button.resize(60, 24);
    button.show();
    std::vector<unsigned> seen;
    QObject::connect(&button, &CQornButton::PostMessage, [&](unsigned m, int w, int) {
      EXPECT_EQ(w, c.id);
      seen.push_back(m);
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(seen.empty()) << "posted, not sent";
    QApplication::processEvents();
    EXPECT_EQ(seen, c.messages);
    EXPECT_EQ(parent.isVisible(), !c.closes);
  }
}

TEST(ShapedButton, GradientAndLayoutPictures) {
  EXPECT_TRUE(CQornButton::GradientLines(0).empty());
  auto lines = CQornButton::GradientLines(300);
  ASSERT_EQ(lines.size(), 255u);
  EXPECT_NEAR(lines[1] - lines[0], 300.0 / 255, 1e-12);
  EXPECT_EQ(CQornButton::GradientLines(20).size(), 20u);

  QTemporaryDir dir;
  QImage blue(10, 10, QImage::Format_RGB32);
  blue.fill(QColor(0, 0, 255));
  QImage key(10, 10, QImage::Format_RGB32);
  key.fill(QColor(204, 43, 30));
  ASSERT_TRUE(blue.save(dir.filePath("n.bmp")) && key.save(dir.filePath("k.bmp")));

  CQornButton button(nullptr, 0x2100);
  button.resize(60, 40);
  button.UpdateShapeRegion();
  button.m_gradientTop = button.m_gradientBottom = 0x00FF00;  // green
  button.m_layout = 8;
  button.m_picturesEnabled = true;
  button.CreateStateBitmaps();
  button.LoadStateBitmap(dir.filePath("n.bmp"), CQornButton::kNormal);
  button.LoadStateBitmap(dir.filePath("missing.bmp"), CQornButton::kFocused);
  EXPECT_FALSE(button.HasStateBitmap(CQornButton::kFocused));
  QImage img = button.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(30, 20)), QColor(0, 0, 255)) << "layout 8 centres the picture";
  EXPECT_EQ(QColor(img.pixel(3, 3)), QColor(0, 255, 0)) << "the gradient fills the rest";

  // Pressed: the pressed picture.
  QImage yellow(10, 10, QImage::Format_RGB32);
  yellow.fill(QColor(255, 255, 0));
  ASSERT_TRUE(yellow.save(dir.filePath("p.bmp")));
  button.LoadStateBitmap(dir.filePath("p.bmp"), CQornButton::kPressed);
  button.setDown(true);
  EXPECT_EQ(button.StateIndex(), CQornButton::kPressed);
  img = button.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(30, 20)), QColor(255, 255, 0));
  button.setDown(false);

  button.LoadStateBitmap(dir.filePath("k.bmp"), CQornButton::kNormal);
  button.m_layout = 3;
  img = button.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(30, 20)), QColor(0, 255, 0)) << "the key colour is transparent";
  button.m_picturesEnabled = false;
  button.LoadStateBitmap(dir.filePath("n.bmp"), CQornButton::kNormal);
  img = button.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(30, 20)), QColor(0, 255, 0)) << "layout 3 without pictures: background only";
}

TEST(Label, ColoursModesAndIcon) {
  CLabel label;
  label.resize(60, 40);
  label.SetBkColor(QColor(255, 255, 0));
  label.SetTextColor(QColor(0, 0, 255));
  label.SetStaticStyle(CLabel::kSsCenter | CLabel::kSsCenterImage);
  label.setText("WWW");
  QImage img = label.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(255, 255, 0));
  int blue = 0;
  for (int x = 0; x < 60; ++x) blue += QColor(img.pixel(x, 20)).blue() > 200 && QColor(img.pixel(x, 20)).red() < 100;
  EXPECT_GT(blue, 0) << "the text is drawn in its own colour, centred vertically";

  QWidget red;
  red.resize(60, 40);
  red.setStyleSheet("background: red");
  CLabel over(&red);
  over.resize(60, 40);
  over.SetBkMode(CLabel::kTransparent);
  img = red.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(255, 0, 0)) << "a transparent label leaves the background";

  QPixmap icon(32, 32);
  icon.fill(Qt::green);
  label.SetIcon(icon);
  img = label.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(30, 20)), QColor(0, 255, 0)) << "the icon is centred";
  EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(255, 255, 0));
}

TEST(TipCombo, TipOnlyForTextsTooWideForTheField) {
  QWidget w;
  CXTipComboBox combo(&w);
  combo.resize(80, 24);
  combo.addItem("short");
  combo.addItem("a much longer entry than the field can hold");
  w.show();
  combo.setCurrentIndex(0);
  combo.TrackAt(QPoint(10, 10));
  EXPECT_FALSE(combo.Tip()->isVisible());
  combo.setCurrentIndex(1);
  combo.TrackAt(QPoint(10, 10));
  EXPECT_TRUE(combo.Tip()->isVisible());
  EXPECT_EQ(combo.Tip()->text(), combo.currentText());
  EXPECT_EQ(combo.Tip()->pos(), combo.mapToGlobal(QPoint(1, 3)));
  EXPECT_EQ(combo.Tip()->palette().color(QPalette::Window), combo.palette().color(QPalette::Base))
      << "without the focus the tip takes the window colours";
  combo.TrackAt(QPoint(combo.width() - 5, 10));
  EXPECT_FALSE(combo.Tip()->isVisible()) << "the drop-down button is outside the test area";

  CXTipListBox list;
  list.resize(80, 100);
  list.AddString("tiny");
  list.AddString("another entry far too long for eighty pixels");
  list.show();
  QApplication::processEvents();
  QRect second = list.visualRect(list.model()->index(1, 0));
  list.TrackAt(QPoint(10, second.center().y()));
  EXPECT_TRUE(list.Tip()->isVisible());
  EXPECT_EQ(list.Tip()->pos(), list.viewport()->mapToGlobal(QPoint(0, second.top())));
  list.TrackAt(QPoint(10, list.visualRect(list.model()->index(0, 0)).center().y()));
  EXPECT_FALSE(list.Tip()->isVisible());
}

TEST(PictureCtrl, LoadsScalesAndForgetsOnFailure) {
  QTemporaryDir dir;
  QImage red(4, 2, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(dir.filePath("301.png"), "PNG"));
  QFile empty(dir.filePath("302.png"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();

  CPictureCtrl picture;
  picture.resize(100, 50);
  ASSERT_TRUE(picture.LoadFromResource(dir.path(), 301));
  QImage img = picture.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(95, 45)), QColor(255, 0, 0)) << "stretched over the whole control";
  picture.resize(30, 90);
  img = picture.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(28, 88)), QColor(255, 0, 0));

  EXPECT_FALSE(picture.LoadFromResource(dir.path(), 999));
  EXPECT_EQ(picture.LastError(), CPictureCtrl::kNotFound);
  EXPECT_FALSE(picture.HasImage());
  img = picture.grab().toImage();
  EXPECT_NE(QColor(img.pixel(15, 45)), QColor(255, 0, 0)) << "a failed load shows nothing";
  EXPECT_FALSE(picture.LoadFromResource(dir.path(), 302));
  EXPECT_EQ(picture.LastError(), CPictureCtrl::kEmpty);
}

}  // namespace
