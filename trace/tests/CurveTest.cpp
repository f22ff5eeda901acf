// The curve on its own: the sample ring, links to a compare curve, hit tests.
#include "CCurve.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ResidentMemory.h"

TEST(Curve, DefaultsAreTheDocumentedOnes)
{
    CCurve c;
    EXPECT_EQ(c.IsShow(), 1);
    EXPECT_EQ(c.IsShowTip(), 1);
    EXPECT_EQ(c.IsShowLegend(), 1);
    EXPECT_EQ(c.GetDecimals(), 3);
    EXPECT_EQ(c.GetLineWidth(), 1);
    EXPECT_EQ(c.GetColor(), TraceRgb(255, 0, 0));
    EXPECT_EQ(c.GetYRange().max, 200.0f);
    EXPECT_EQ(c.GetOrgYRange().min, -200.0f);
    EXPECT_EQ(ColorFromColorRef(c.GetColor()), QColor(255, 0, 0));
}

TEST(Curve, SampleAfterTheLastOverwritesTheFirst)
{
    CCurve c;
    for (int i = 0; i < kTraceMaxSamples; ++i)
        c.AddValue(float(i + 1));
    EXPECT_EQ(c.GetWriteIndex(), kTraceMaxSamples);
    c.AddValue(-7.0f);
    EXPECT_EQ(c.GetData()[0], -7.0f);
    EXPECT_EQ(c.GetData()[1], 2.0f);
    EXPECT_EQ(c.GetWriteIndex(), 1);
    c.ClearData();
    EXPECT_EQ(c.GetWriteIndex(), 0);
    EXPECT_EQ(c.GetData()[kTraceMaxSamples - 1], 0.0f);
}

TEST(Curve, LabelReadsBackTheName)
{
    CCurve c;
    QString a = "A", b = "B";
    EXPECT_EQ(c.SetName(a), 1);
    EXPECT_EQ(c.SetLabel(b), 1);
    EXPECT_EQ(c.GetLabel(), "A");
}

TEST(Curve, LinkMirrorsSettingsAndVisibility)
{
    CCurve source, copy;
    source.SetLinkActive(1);  // no link yet: nothing stored
    EXPECT_EQ(source.GetLinkActive(), 0);

    source.SetLinkCurve(&copy);
    QString name = "speed";
    source.SetName(name);
    source.SetYRange(10.0f, -10.0f);
    source.SetOrgYRange(20.0f, -20.0f);
    source.SetColor(TraceRgb(1, 2, 3));
    EXPECT_EQ(copy.GetName(), "speed");
    EXPECT_EQ(copy.GetYRange().max, 10.0f);
    EXPECT_EQ(copy.GetOrgYRange().min, -20.0f);
    EXPECT_EQ(copy.GetColor(), TraceRgb(255, 0, 0)) << "colour stays the curve's own";

    // Link inactive: hiding still reaches the copy, showing does not.
    source.SetLinkActive(0);
    EXPECT_EQ(copy.IsShow(), 0);
    copy.SetShow(1);
    source.SetShow(0);
    EXPECT_EQ(copy.IsShow(), 0);
    source.SetShow(1);
    EXPECT_EQ(copy.IsShow(), 0);

    // Link active: the copy follows the source both ways.
    source.SetLinkActive(1);
    EXPECT_EQ(copy.IsShow(), 1);
    source.SetShow(0);
    EXPECT_EQ(copy.IsShow(), 0);
    source.SetShow(1);
    EXPECT_EQ(copy.IsShow(), 1);
}

TEST(Curve, InvalidatePointsIgnoresRangesOutsideTheArray)
{
    CCurve c;
    CurvePoint* p = c.GetPoints();
    for (int i = 0; i < kTraceMaxSamples; ++i)
        p[i].valid = 1;
    c.InvalidatePoints(-1, 10);
    c.InvalidatePoints(0, kTraceMaxSamples);
    c.InvalidatePoints(10, 9);
    EXPECT_EQ(p[0].valid, 1);
    EXPECT_EQ(p[10].valid, 1);
    c.InvalidatePoints(3, 5);
    EXPECT_EQ(p[2].valid, 1);
    EXPECT_EQ(p[3].valid, 0);
    EXPECT_EQ(p[5].valid, 0);
    EXPECT_EQ(p[6].valid, 1);
}

namespace {
void setPoint(CCurve& c, int i, int x, int y)
{
    c.GetPoints()[i] = CurvePoint{x, y, 1};
}
}  // namespace

TEST(Curve, HitTestNearPointsAndAlongSegments)
{
    CCurve c;
    // A long flat segment, then a steep one with points closer than 8 pixels.
    setPoint(c, 0, 0, 100);
    setPoint(c, 1, 100, 100);
    setPoint(c, 2, 104, 200);

    struct Case {
        int first, last;
        QPoint pt;
        bool hit;
        const char* what;
    } cases[] = {
        {5, 5, {0, 100}, false, "empty range"},
        {0, kTraceMaxSamples, {0, 100}, false, "last beyond the array"},
        {0, 2, {50, 104}, true, "on the flat segment, 4 px off"},
        {0, 2, {50, 108}, false, "8 px off the flat segment"},
        {0, 2, {102, 150}, true, "between the y of a steep pair"},
        {0, 2, {102, 210}, false, "beyond the y of a steep pair"},
        {0, 2, {300, 205}, false, "right of the last point, far"},
        {0, 2, {106, 203}, true, "right of the last point, near"},
        {0, 2, {-5, 100}, true, "left of the first point, near"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.HitTest(k.first, k.last, &k.pt), k.hit) << k.what;
}

TEST(Curve, HitTestWithoutValidPointsUsesPointFirst)
{
    CCurve c;
    c.GetPoints()[4] = CurvePoint{20, 20, 0};
    const QPoint nearFirst(22, 22), far(200, 200);
    EXPECT_TRUE(c.HitTest(4, 50, &nearFirst));
    EXPECT_FALSE(c.HitTest(4, 50, &far));
}

TEST(Curve, PointDistanceIsEuclidean)
{
    CCurve c;
    const QPoint a(0, 0), b(3, 4);
    EXPECT_FLOAT_EQ(c.GetPointDistance(&a, &b), 5.0f);
}

// A curve's store holds 12,000 samples and points, but a short curve takes
// only the pages it wrote: an overlay of many short runs stays small.
TEST(Curve, AShortCurveHoldsOnlyThePagesItWrote)
{
    constexpr int kCurves = 300, kValues = 1024;
    const long before = ResidentKb();
    std::vector<std::unique_ptr<CCurve>> curves;
    for (int k = 0; k < kCurves; ++k) {
        curves.push_back(std::make_unique<CCurve>());
        for (int i = 0; i < kValues; ++i)
            curves.back()->AddValue(float(i));
        for (int i = 0; i < kValues; ++i)
            curves.back()->GetPoints()[i] = CurvePoint{i, i, 1};
    }
    const long grownKb = ResidentKb() - before;
    // Written: 4 KiB of samples and 12 KiB of points a curve; the full store is 192 KiB.
    EXPECT_LT(grownKb, kCurves * 40) << "KiB for " << kCurves << " curves";
    curves.front()->ClearData();
    EXPECT_EQ(curves.front()->GetData()[5], 0.0f);
    EXPECT_EQ(curves.front()->GetPoints()[5].valid, 0);
}
