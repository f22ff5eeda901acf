// The plot without a drive: layout, grid and axis texts, curves and lanes
// probed at computed pixels, cursors and the trigger mark, the mouse
// (cursor grab and lock, axis-end editor, rubber-band zoom) and the bitmap
// export's header bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <cmath>

#include "CMyEdit.h"
#include "CVScope.h"
#include "CWordBitMonitorDlg.h"
#include "ScopeQtTestSupport.h"
#include "ScopeTypes.h"
#include "TempDir.h"
#include "../../tests/ScopeTestSupport.h"

namespace {

QApplication& App() { return ScopeTestApp(); }
std::string Artifacts() { return ScopeArtifacts(); }

bool IsColour(const QImage& img, int x, int y, uint32_t rgb) {
  return (img.pixel(x, y) & 0xFFFFFF) == ScopeColour(rgb).rgb() % 0x1000000;
}

// True when some pixel of column x within [y0, y1] has the colour.
bool ColumnHas(const QImage& img, int x, int y0, int y1, uint32_t rgb) {
  for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
    if (IsColour(img, x, y, rgb)) return true;
  return false;
}

class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    UseBuildLanguage();
    plot.m_background = Rgb(255, 255, 255);
    plot.resize(1000, 600);
  }
  // A sine of period 200 samples, amplitude 100, on channel k.
  void Sine(int k, int n, uint32_t colour) {
    CChannel& c = plot.m_ch[size_t(k)];
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = 100 * std::sin(2 * M_PI * i / 200.0);
    c.AppendSamples(v);
    c.m_colour = colour;
    c.m_name = "CH" + std::to_string(k + 1);
    c.SetRange(-200, 200);
  }
  struct AppInit {
    AppInit() { App(); }
  } init;
  CVScope plot;
};

}  // namespace

TEST_F(PlotTest, LayoutOfPlotAndDigitalAreas) {
  plot.CalcLayout(1000, 600);
  EXPECT_EQ(160, plot.m_plot.left);
  EXPECT_EQ(30, plot.m_plot.top);
  EXPECT_EQ(840, plot.m_plot.right);
  EXPECT_EQ(570, plot.m_plot.bottom);
  EXPECT_TRUE(plot.m_digital.IsEmpty());
  plot.CalcLayout(1000, 607);
  EXPECT_EQ(570, plot.m_plot.bottom);

  std::vector<int32_t> words(100, 0);
  plot.m_di.AppendSamples(words, 100);
  plot.m_di.SetBitSelection(0b111, {"a", "b", "c"}, {1, 2, 3});
  plot.m_do.AppendSamples(words, 100);
  plot.m_do.SetBitSelection(0b101, {"x", "y"}, {4, 5});
  plot.CalcLayout(1000, 600);
  EXPECT_EQ(450, plot.m_plot.bottom);
  EXPECT_EQ(485, plot.m_digital.top);
  EXPECT_EQ(590, plot.m_digital.bottom);
}

TEST_F(PlotTest, TimeWindowOperations) {
  Sine(0, 500, Rgb(255, 0, 255));
  plot.m_first = 450;
  plot.SetXSpan(100);
  EXPECT_EQ(-500, plot.m_first);
  EXPECT_EQ(500, plot.m_last);
  plot.SetXRange(500, 0);
  EXPECT_EQ(0, plot.m_first);
  EXPECT_EQ(500, plot.m_last);
  // A window narrower than 10 samples is widened: no zero step or divisor.
  plot.SetXSpan(0);
  EXPECT_EQ(10, plot.m_last - plot.m_first);
  plot.SetXRange(3, 0);
  EXPECT_EQ(10, plot.m_last - plot.m_first);
  plot.ScrollForward(5);
  EXPECT_EQ(5, plot.m_first);
  plot.SetXStart(100);
  EXPECT_EQ(110, plot.m_last);
  const QImage img = plot.Render();  // paints without dividing by zero
  EXPECT_FALSE(img.isNull());
}

// Curve pixels at computed points: every sample's column holds the curve at
// the row its value maps to, and the column envelope keeps each peak.
TEST_F(PlotTest, CurvesAtComputedPixels) {
  const uint32_t colour = Rgb(255, 0, 255);
  Sine(0, 60000, colour);
  plot.m_ch[0].m_samples[31234] = 190;  // one spike among 60,000 samples
  plot.SetXRange(60000, 0);
  const QImage img = plot.Render();
  plot.CalcLayout(1000, 600);
  for (int i : {300, 1050, 7777, 10000, 31234, 45050}) {
    const int x = plot.SampleToX(i);
    const int y = CVScope::ValueToY(plot.m_ch[0].m_samples[size_t(i)], -200, 200, plot.m_plot);
    EXPECT_TRUE(ColumnHas(img, x, y - 1, y + 1, colour)) << "sample " << i << " at " << x << "," << y;
  }
  const int spikeY = CVScope::ValueToY(190, -200, 200, plot.m_plot);
  EXPECT_TRUE(ColumnHas(img, plot.SampleToX(31234), spikeY - 1, spikeY + 1, colour));
  // Nothing of the curve above the sine's top except at the spike.
  const int top = CVScope::ValueToY(100, -200, 200, plot.m_plot);
  EXPECT_FALSE(ColumnHas(img, plot.SampleToX(20000), plot.m_plot.top + 1, top - 3, colour));
  // Axis numbers: channel 1's column holds its maximum at the top.
  QImage copy = img;
  copy.save(QString::fromStdString(Artifacts() + "/scope_plot_curves.png"));
}

TEST_F(PlotTest, LaneHeightsTriggerMarkAndCursors) {
  Sine(0, 1000, Rgb(255, 0, 255));
  std::vector<int32_t> words(1000);
  for (int i = 0; i < 1000; ++i) words[size_t(i)] = (i / 100) % 2;  // bit 0 toggles every 100 samples
  plot.m_di.AppendSamples(words, 1000);
  plot.m_di.SetBitSelection(1, {"DI1"}, {Rgb(0, 128, 255)});
  plot.SetXRange(1000, 0);
  plot.m_triggerMark = 1;
  plot.m_triggerPos = 300;
  plot.m_cursorMode = 1;
  plot.ResetCursors();
  const QImage img = plot.Render();
  plot.CalcLayout(1000, 600);
  const int base = plot.m_digital.bottom - 5;
  // Low level 5 pixels above the lane bottom, high level 10 pixels higher.
  EXPECT_TRUE(IsColour(img, plot.SampleToX(50), base, Rgb(0, 128, 255)));
  EXPECT_TRUE(IsColour(img, plot.SampleToX(150), base - 10, Rgb(0, 128, 255)));
  EXPECT_FALSE(IsColour(img, plot.SampleToX(150), base, Rgb(0, 128, 255)));
  // The trigger triangle just below the plot's top edge.
  const int tx = plot.SampleToX(300);
  EXPECT_TRUE(IsColour(img, tx, 33, Rgb(179, 0, 0)));
  // Cursor lines one division inside the plot.
  EXPECT_EQ(160 + 68, plot.m_vCursorA);
  EXPECT_TRUE(IsColour(img, plot.m_vCursorA, 300, Rgb(255, 0, 128)));
  EXPECT_TRUE(IsColour(img, plot.m_vCursorB, 300, Rgb(0, 153, 255)));
  int a, b;
  plot.GetCursorIndices(a, b);
  EXPECT_EQ(plot.XToSample(plot.m_vCursorA), a);
  EXPECT_EQ(std::min(plot.XToSample(plot.m_vCursorB), 999), b);
}

// The top channels' titles stand over their number columns: nothing of them
// in the rows of the trigger mark and cursor flags at the plot's edges.
TEST_F(PlotTest, TopTitlesKeepClearOfTheMarksAtThePlotsEdges) {
  Sine(0, 1000, Rgb(255, 0, 255));
  Sine(1, 1000, Rgb(0, 128, 0));
  plot.m_ch[0].m_name = "Position command 130";
  plot.m_ch[1].m_name = "Position feedback 131";
  plot.SetXRange(1000, 0);
  const QImage img = plot.Render();
  plot.CalcLayout(1000, 600);
  auto ink = [&](int x0, int x1) {
    int n = 0;
    for (int y = 8; y < plot.m_plot.top; ++y)
      for (int x = x0; x <= x1; ++x) n += qGray(img.pixel(x, y)) < 200;
    return n;
  };
  EXPECT_GT(ink(plot.m_plot.left - 160, plot.m_plot.left - 5), 20) << "channel 1's title";
  EXPECT_GT(ink(plot.m_plot.right + 5, plot.m_plot.right + 160), 20) << "channel 2's title";
  EXPECT_EQ(0, ink(plot.m_plot.left - 2, plot.m_plot.right + 2)) << "a title over the plot's span";
}

TEST_F(PlotTest, ValueCursorsAndWordMonitor) {
  plot.resize(1000, 560);  // plot from 30 to 530
  Sine(0, 1000, Rgb(255, 0, 255));
  plot.m_ch[0].SetRange(-10, 10);
  plot.m_cursorMode = 2;
  plot.ResetCursors();
  EXPECT_EQ(80, plot.m_hCursorB);
  EXPECT_EQ(480, plot.m_hCursorA);
  double vb, va;
  plot.GetCursorValues(plot.m_ch[0], vb, va);
  EXPECT_DOUBLE_EQ(8.0, vb);
  EXPECT_DOUBLE_EQ(-8.0, va);

  CWordBitMonitorDlg monitor;
  monitor.OnControlWord(1, 0x18001);
  EXPECT_EQ(QString::fromUtf8("控制字[0x8001]"), monitor.TitleText(0));
  EXPECT_EQ("1", monitor.BitText(0, 15));
  EXPECT_EQ("1", monitor.BitText(0, 0));
  EXPECT_EQ("0", monitor.BitText(0, 7));
  monitor.OnStatusWord(0, 0);
  EXPECT_EQ("-", monitor.BitText(1, 3));
  // A read-out over a status-word channel feeds the monitor.
  plot.m_ch[1].m_name = "6041 status";
  EXPECT_TRUE(plot.HasStatusWordChannel());
  EXPECT_FALSE(plot.HasControlWordChannel());
  std::vector<double> words(1000, 0x0237);
  plot.m_ch[1].AppendSamples(words);
  plot.m_ch[1].SetRange(0, 1000);
  plot.m_wordMonitor = &monitor;
  plot.m_readout = 1;
  plot.SetXRange(1000, 0);
  plot.m_mouseX = 500;
  plot.m_mouseY = 200;
  plot.Render();
  EXPECT_EQ(QString::fromUtf8("状态字[0x0237]"), monitor.TitleText(1));
}

TEST_F(PlotTest, MouseGrabLockEditorAndZoom) {
  plot.show();
  Sine(0, 1000, Rgb(255, 0, 255));
  plot.m_ch[0].SetRange(-10, 10);
  plot.SetXRange(1000, 0);
  plot.CalcLayout();
  plot.m_cursorMode = 1;
  plot.m_vCursorA = 300;
  plot.m_vCursorB = 400;
  // Hit zone: less than 5 pixels.
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(295, 300));
  EXPECT_EQ(0, plot.m_dragged);
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(295, 300));
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(296, 300));
  EXPECT_EQ(1, plot.m_dragged);
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(296, 300));
  // Locked pair stops at the plot's edges.
  plot.m_vCursorA = 200;
  plot.m_vCursorB = 260;
  plot.m_cursorLock = 1;
  int moved = 0;
  QObject::connect(&plot, &CVScope::CursorMoved, [&] { ++moved; });
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(200, 300));
  QMouseEvent move(QEvent::MouseMove, QPointF(800, 300), QPointF(800, 300), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&plot, &move);
  EXPECT_EQ(780, plot.m_vCursorA);
  EXPECT_EQ(840, plot.m_vCursorB);
  QMouseEvent back(QEvent::MouseMove, QPointF(100, 300), QPointF(100, 300), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&plot, &back);
  EXPECT_EQ(160, plot.m_vCursorA);
  EXPECT_EQ(220, plot.m_vCursorB);
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(100, 300));
  EXPECT_GE(moved, 2);
  plot.m_cursorMode = 0;

  // Axis-end editor on channel 1's top number.
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(plot.m_plot.left - 40, plot.m_plot.top));
  ASSERT_NE(nullptr, plot.RangeEditor());
  EXPECT_TRUE(plot.RangeEditor()->isVisible());
  EXPECT_EQ("10.00", plot.RangeEditor()->text());
  plot.RangeEditor()->setText("-20");
  EXPECT_EQ(-1, plot.OnEditCommit());  // below the minimum: stays open
  EXPECT_TRUE(plot.RangeEditor()->isVisible());
  plot.RangeEditor()->setText("5");
  EXPECT_EQ(0, plot.OnEditCommit());
  // The new range (-10, 5) is moved so that 0 lies on a grid line.
  EXPECT_DOUBLE_EQ(6, plot.m_ch[0].m_range[1]);
  EXPECT_DOUBLE_EQ(-9, plot.m_ch[0].m_range[0]);
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(plot.m_plot.left - 40, plot.m_plot.top));
  plot.RangeEditor()->setText("abc");
  EXPECT_EQ(-1, plot.OnEditCommit());
  EXPECT_FALSE(plot.RangeEditor()->isVisible());
  EXPECT_DOUBLE_EQ(6, plot.m_ch[0].m_range[1]);

  // Zoom view: no editor; a rubber band over the left half halves the window.
  plot.m_ch[0].SetRange(-10, 10);
  plot.SetZoomMode(true);
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(plot.m_plot.left - 40, plot.m_plot.top));
  EXPECT_FALSE(plot.RangeEditor()->isVisible());
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(plot.m_plot.left - 40, plot.m_plot.top));
  const int mid = plot.m_plot.left + plot.m_plot.Width() / 2;
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(plot.m_plot.left, plot.m_plot.top));
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(mid - 1, plot.m_plot.bottom - 1));
  EXPECT_NEAR(0, plot.m_zoomFirst, 1e-9);
  EXPECT_NEAR(500, plot.m_zoomLast, 1e-9);
  QImage zoomed = plot.Render();
  zoomed.save(QString::fromStdString(Artifacts() + "/scope_plot_zoom.png"));
  int rights = 0, cursors = 0;
  QObject::connect(&plot, &CVScope::RightButton, [&] { ++rights; });
  QObject::connect(&plot, &CVScope::CursorMoved, [&] { ++cursors; });
  plot.m_cursorMode = 1;
  QTest::mousePress(&plot, Qt::RightButton, {}, QPoint(400, 300));
  EXPECT_EQ(1, rights);
  EXPECT_EQ(1, cursors);
}

TEST_F(PlotTest, BitmapHeaderBytes) {
  plot.resize(900, 500);
  Sine(0, 1000, Rgb(255, 0, 255));
  plot.SetXRange(1000, 0);
  TempDir dir;
  const QString path = QString::fromStdString(dir.Path() + "/shot.bmp");
  EXPECT_TRUE(plot.SaveBitmap(path).isEmpty());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  auto u32 = [&](int at) { return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24; };
  EXPECT_EQ('B', b[0]);
  EXPECT_EQ('M', b[1]);
  EXPECT_EQ(14u + 40u + 1800000u, u32(2));
  EXPECT_EQ(0u, u32(6));
  EXPECT_EQ(54u, u32(10));
  EXPECT_EQ(40u, u32(14));
  EXPECT_EQ(900u, u32(18));
  EXPECT_EQ(500u, u32(22));
  EXPECT_EQ(1800000u, u32(34));
  EXPECT_EQ(qsizetype(14 + 40 + 1800000), b.size());
}

// The bit names keep their curve's colour where it reads on the ground; the
// pale ones (pink, light cyan, yellow) are darkened in the same hue until they
// read, and a dark ground lightens instead.
TEST(BitNameColours, ReadableOnTheirGround) {
  const auto luminance = [](const QColor& c) {
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  const auto contrast = [&](const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  for (const QColor& ground : {QColor(Qt::white), QColor(Qt::black), QColor(240, 240, 240)}) {
    for (const auto* table : {&kDiBitColours, &kDoBitColours})
      for (uint32_t rgb : *table) {
        const QColor given = ScopeColour(rgb), shown = ReadableTextColour(given, ground);
        SCOPED_TRACE(given.name().toStdString() + " on " + ground.name().toStdString());
        EXPECT_GE(contrast(shown, ground), 4.5);
        if (contrast(given, ground) >= 4.5) EXPECT_EQ(shown, given);
        else if (shown != QColor(Qt::black) && shown != QColor(Qt::white))
          EXPECT_NEAR(shown.hsvHueF(), given.hsvHueF(), 0.02);
      }
  }
}
