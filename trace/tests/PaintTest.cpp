// Layout and drawing, checked on the composed picture at coordinates worked
// out from the layout rules.
#include "TraceTestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <random>

using PaintTest = TraceWindowTest;

namespace {

std::vector<float> noise(int n, unsigned seed, float amplitude)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = 100.0f * std::sin(float(i) * 0.003f) + d(rng);
    return v;
}

int countColor(const QImage& img, const QRect& area, int r, int g, int b, bool inside)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (area.contains(x, y) == inside && IsColor(img, x, y, r, g, b))
                ++n;
    return n;
}

}  // namespace

TEST_F(PaintTest, FrameMarginsAndBackground)
{
    MakeWindow(640, 400);
    api->SetBKColor(TraceRgb(0, 0, 128));
    api->ShowName(0);  // no legend and no banner: top margin 20
    QImage img = Paint();
    EXPECT_EQ(wnd->GetTopMargin(), 20);
    EXPECT_TRUE(IsColor(img, 10, 200, 0, 0, 128)) << "margin takes the background colour";
    EXPECT_TRUE(IsColor(img, 55, 25, 0, 0, 0)) << "plot area stays black";
    EXPECT_TRUE(IsColor(img, 49, 200, 100, 100, 100)) << "frame left edge at left margin - 1";
    EXPECT_TRUE(IsColor(img, 300, 19, 100, 100, 100)) << "frame top edge at top margin - 1";
    SaveOnFailure(img, "frame");

    api->ShowName(1);  // legend on with no legend curve: top margin 10
    Paint();
    EXPECT_EQ(wnd->GetTopMargin(), 10);
    api->ShowTrigInfo(1);
    Paint();
    EXPECT_EQ(wnd->GetTopMargin(), 28);
}

TEST_F(PaintTest, LegendRowsAndTopMargin)
{
    MakeWindow(640, 400);
    for (int i = 0; i < 9; ++i)
        AddCurve(QString("c%1").arg(i), {0, 1});
    QImage img = Paint();
    EXPECT_EQ(wnd->GetTopMargin(), 46) << "two legend rows of 18 below 10";
    // Entry width e = (540 - 32) / 4 = 127; bars 8 px below each row's top.
    const int e = (wnd->width() - 100 - 32) / 4;
    EXPECT_TRUE(IsColor(img, 60, 18, 255, 0, 0)) << "first entry's bar";
    EXPECT_TRUE(IsColor(img, 60 + 3 * (e + 4) + 29, 37, 255, 0, 0)) << "eighth entry's bar, second row";
    EXPECT_FALSE(IsColor(img, 60, 55, 255, 0, 0)) << "no third row for the ninth curve";
    SaveOnFailure(img, "legend");

    api->ShowTrigInfo(1);
    Paint();
    EXPECT_EQ(wnd->GetTopMargin(), 64);
}

TEST_F(PaintTest, OwnAxisColumnsSetTheMargins)
{
    MakeWindow(800, 400);
    // Columns of the font's widest value text, never under 65 pixels.
    const int c = wnd->GetAxisColumnWidth();
    ASSERT_GE(c, 65);
    struct Case {
        int ownAxes, left, right;
    } cases[] = {{0, 50, 50}, {1, c + 10, 50}, {2, c + 10, c + 10}, {5, 3 * c + 10, 2 * c + 10},
                 {7, 3 * c + 10, 3 * c + 10}};
    for (const Case& k : cases) {
        api->RemoveAll();
        for (int i = 0; i < k.ownAxes; ++i)
            AddCurve(QString("c%1").arg(i), {0})->SetOwnAxis(1);
        Paint();
        EXPECT_EQ(wnd->GetLeftMargin(), k.left) << k.ownAxes << " own axes";
        EXPECT_EQ(wnd->GetRightMargin(), k.right) << k.ownAxes << " own axes";
    }
}

// The window's texts come from the installed CJK font (the face it names
// is not installed here), and each own-axis column holds its widest value
// text in that font, so no text is cut and none reaches the next column.
TEST_F(PaintTest, OwnAxisTextsFitTheirColumnsInTheInstalledFont)
{
    MakeWindow(900, 400);
    const QFont& font = wnd->GetLabelFont();
    if (!QFontDatabase::families().contains(QStringLiteral("宋体"))) {
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("WenQuanYi Zen Hei"));
    }
    const QFontMetrics fm(font);
    const int c = wnd->GetAxisColumnWidth();
    for (const char* text : {"-10000.000", "-999999.999", "-3.40e+38", "2.50e+06"})
        EXPECT_LE(fm.horizontalAdvance(QString::fromLatin1(text)) + 2, c) << text;

    // Four own axes, two a side, with texts as wide as "-10000.000": every
    // column's text pixels stay inside its own column.
    for (int i = 0; i < 4; ++i) {
        ICurveBase* curve = AddCurve(QString("c%1").arg(i), {0, 1});
        curve->SetOwnAxis(1);
        curve->SetColor(TraceRgb(255, 255, 255));
        curve->SetYRange(10000, -10000);
    }
    const QImage img = Paint();
    auto inked = [&](int x0, int x1) {
        int n = 0;
        for (int y = wnd->GetTopMargin() - 8; y < 400 - 40; ++y)
            for (int x = std::max(0, x0); x <= x1; ++x)
                n += qGray(img.pixel(x, y)) > 128;
        return n;
    };
    EXPECT_EQ(inked(0, 4), 0) << "left of the first column";
    EXPECT_GT(inked(5, 5 + c - 1), 0);
    EXPECT_GT(inked(5 + c, 5 + 2 * c - 1), 0);
    // The leftmost pixels of the second column's longest text do not touch
    // the first column: the first column ends 2 pixels before its edge.
    int firstColumnRight = 0;
    for (int y = wnd->GetTopMargin() - 8; y < 400 - 40; ++y)
        for (int x = 5; x < 5 + c; ++x)
            if (qGray(img.pixel(x, y)) > 128)
                firstColumnRight = std::max(firstColumnRight, x);
    EXPECT_LE(firstColumnRight, 5 + c - 2);
    SaveArtifact(img, "trace_own_axes");
}

TEST(OwnAxis, ValueTexts)
{
    struct Case {
        double v;
        const char* text;
    } cases[] = {{2500000.0, "2.50e+06"}, {-1000000.0, "-1.00e+06"}, {999999.5, "999999.500"}, {-0.25, "-0.250"}};
    for (const Case& k : cases)
        EXPECT_EQ(CGraphWnd::AxisValueText(k.v), k.text);
}

TEST_F(PaintTest, CurveStaysInsideThePlot)
{
    MakeWindow(640, 400);
    api->ShowName(0);
    std::vector<float> data(600, 0.0f);
    for (int i = 100; i < 200; ++i)
        data[std::size_t(i)] = 5000.0f;  // far above the range
    for (int i = 300; i < 400; ++i)
        data[std::size_t(i)] = -5000.0f;
    AddCurve("c", data);
    api->SetXSampNumb(600);
    QImage img = Paint();
    // Plot 50..590 x 20..360 (right and bottom edges included in the copy).
    const QRect plot(50, 20, 541, 341);
    EXPECT_EQ(countColor(img, plot, 255, 0, 0, false), 0);
    // Zero at y = 20 + trunc(200 / (400 / 340)) = 190, in view from x = 50 + trunc(t / (600 / 540)).
    EXPECT_TRUE(IsColor(img, 50 + int(50 / (600.0 / 540)), 190, 255, 0, 0));
    EXPECT_GT(countColor(img, QRect(50, 20, 541, 2), 255, 0, 0, true), 0) << "the clipped peak reaches the top";
    SaveOnFailure(img, "clip");
}

TEST_F(PaintTest, ThinningDrawsMultiplesOfTheStep)
{
    MakeWindow(640, 400);
    ICurveBase* c = AddCurve("c", noise(12000, 1, 1));
    api->SetXSampNumb(5000);
    Paint();
    const CurvePoint* pts = c->GetPoints();
    int drawn = 0, offStep = 0;
    for (int i = 0; i < 12000; ++i)
        if (pts[i].valid) {
            ++drawn;
            offStep += i % 5 != 0;
        }
    EXPECT_EQ(offStep, 0) << "every fifth sample, starting at a multiple of 5";
    EXPECT_NEAR(drawn, 1001, 2);

    api->ShowAll(1);
    Paint();
    EXPECT_NEAR(wnd->GetLastDrawnCount(), 5001, 2);
}

TEST_F(PaintTest, ColumnEnvelopeGivesTheSamePictureAsEveryPoint)
{
    MakeWindow(1000, 600);
    struct Case {
        int drawType, width, showAll;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {0, 2, 1}, {0, 1, 0}, {2, 3, 1}};
    for (const Case& k : cases) {
        api->RemoveAll();
        for (int i = 0; i < 4; ++i) {
            ICurveBase* c = AddCurve(QString("c%1").arg(i), noise(12000, unsigned(i + 2), 30.0f));
            c->SetColor(TraceRgb(50 * i + 50, 255 - 40 * i, 100));
            c->SetDrawType(k.drawType);
            c->SetLineWidth(k.width);
            c->SetYRange(200 - 60 * i, -200 - 60 * i);
        }
        api->SetXSampNumb(12000);
        api->ShowAll(k.showAll);
        wnd->SetColumnEnvelope(true);
        const QImage fast = Paint().copy();
        wnd->SetColumnEnvelope(false);
        const QImage every = Paint().copy();
        int differing = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x)
                differing += fast.pixel(x, y) != every.pixel(x, y);
        EXPECT_EQ(differing, 0) << "draw type " << k.drawType << ", width " << k.width << ", all " << k.showAll;
        if (differing != 0) {
            SaveOnFailure(fast, "envelope_fast");
            SaveOnFailure(every, "envelope_every");
        }
    }
}

// A wide pen draws the one-pixel curve with every pixel widened to a square
// of the pen's width, dense views (the column envelope) and sparse ones alike.
TEST_F(PaintTest, WidePenIsTheThinCurveWidened)
{
    MakeWindow(1000, 600);
    api->ShowName(0);
    struct Case {
        int width, samples;
    } cases[] = {{2, 12000}, {3, 12000}, {2, 300}, {4, 40}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << k.width << ", " << k.samples << " samples");
        api->RemoveAll();
        ICurveBase* c = AddCurve("c", noise(k.samples, 9u, 40.0f));
        c->SetColor(TraceRgb(255, 0, 255));
        c->SetYRange(200, -200);
        api->SetXSampNumb(k.samples);
        api->ShowAll(1);
        const QImage thin = Paint().copy();
        c->SetLineWidth(k.width);
        const QImage wide = Paint().copy();
        const QRect plot = wnd->GetPlotClip();
        const QRgb magenta = qRgb(255, 0, 255);
        const int h = k.width / 2;
        int missing = 0, extra = 0, painted = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x) {
                bool expected = false;
                for (int dy = -(k.width - 1 - h); dy <= h && !expected; ++dy)
                    for (int dx = -(k.width - 1 - h); dx <= h && !expected; ++dx)
                        expected = plot.contains(x + dx, y + dy) && thin.pixel(x + dx, y + dy) == magenta;
                const bool got = wide.pixel(x, y) == magenta;
                missing += expected && !got;
                extra += got && !expected;
                painted += got;
            }
        EXPECT_GT(painted, 0);
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(extra, 0);
        if (k.width == 2 && k.samples == 12000)
            SaveArtifact(wide, "trace_wide_pen");
        if (missing || extra) {
            SaveOnFailure(thin, "wide_thin");
            SaveOnFailure(wide, "wide_wide");
        }
    }
}

TEST_F(PaintTest, TriggerMarkAboveTheSample)
{
    MakeWindow(640, 400);
    api->ShowName(0);
    AddCurve("c", std::vector<float>(1001, 0.0f));
    api->SetXSampNumb(1000);  // start 0, end 1000: x = 50 + trunc(t * 0.54)
    api->SetTrigIndex(500);
    QImage img = Paint();
    // Sample 500 at x = 320, y = 190; the triangle spans y - 12 .. y - 2.
    EXPECT_TRUE(IsColor(img, 320, 183, 255, 0, 0));
    EXPECT_TRUE(IsColor(img, 316, 179, 255, 0, 0));
    api->SetTrigIndex(0);
    img = Paint();
    EXPECT_FALSE(IsColor(img, 320, 183, 255, 0, 0)) << "trigger index 0 draws no mark";
    SaveOnFailure(img, "trigger");
}

TEST_F(PaintTest, StepTicksPointsAndNameLabels)
{
    MakeWindow(640, 400);
    api->ShowName(0);
    // Plot (50, 20) .. (590, 360); range (200, -200): value 0 at y = 190,
    // value 1 at y = 20 + trunc(199 * 340 / 400) = 189.
    ICurveBase* c = AddCurve("step", std::vector<float>(101, 0.0f));
    api->SetXSampNumb(100);  // 0 .. 100 ms, 5.4 pixels a sample

    QImage img = Paint();
    EXPECT_FALSE(IsColor(img, 53, 187, 255, 0, 0)) << "a polyline has no level ticks";

    c->SetDrawType(1);
    img = Paint();
    EXPECT_TRUE(IsColor(img, 53, 187, 255, 0, 0)) << "tick 2 above the level of 1";
    EXPECT_TRUE(IsColor(img, 53, 192, 255, 0, 0)) << "tick 2 below the level of 0";
    EXPECT_FALSE(IsColor(img, 60, 187, 255, 0, 0)) << "ticks end at the left margin + 7";

    c->SetDrawType(0);
    api->ShowPoint(1);
    img = Paint();
    // Sample 10 at x = 50 + trunc(10 * 5.4) = 104: a dot of radius 2 around it.
    EXPECT_TRUE(IsColor(img, 104, 188, 255, 0, 0));
    EXPECT_FALSE(IsColor(img, 107, 186, 255, 0, 0)) << "between two dots";
    SaveOnFailure(img, "points");

    api->ShowPoint(0);
    api->ShowMark(1);
    img = Paint();
    // The name is written just above and right of the first point (50, 190),
    // in the curve's colour (smoothed text: reddish pixels).
    int red = 0;
    for (int y = 178; y < 190; ++y)
        for (int x = 55; x < 100; ++x) {
            const QRgb px = img.pixel(x, y);
            red += qRed(px) > 120 && qGreen(px) < 60 && qBlue(px) < 60;
        }
    EXPECT_GT(red, 10);
    SaveOnFailure(img, "label");
}
