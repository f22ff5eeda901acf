// Zoom, pan, restore, the scroll bar and the keyboard, driven by QTest events.
#include "TraceTestSupport.h"

#include <QDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// A 640 x 400 drawing area without legend: plot from (50, 20) to (590, 360),
// 540 x 340 pixels; 1001 samples 1 ms apart, view 0 .. 1000 ms.
class MouseTest : public TraceWindowTest
{
protected:
    void SetUp() override
    {
        MakeWindow(640, 400);
        api->ShowName(0);
        curve = AddCurve("c", std::vector<float>(1001, 0.0f));
        api->SetXSampNumb(1000);
        api->SetWndHandle(&owner);
        Paint();
        Flush();
        owner.messages.clear();
    }

    void Drag(QPoint from, QPoint to, int steps = 4)
    {
        QTest::mousePress(wnd, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(wnd, from + (to - from) * i / steps);
        QTest::mouseRelease(wnd, Qt::LeftButton, Qt::NoModifier, to);
        Flush();
    }

    ICurveBase* curve = nullptr;
    MessageRecorder owner;
};

}  // namespace

TEST_F(MouseTest, RectangleZoomSetsBothAxes)
{
    api->SetDragZoom(1);
    Drag({104, 54}, {374, 224});
    EXPECT_FLOAT_EQ(wnd->GetXStart(), 100.0f);
    EXPECT_FLOAT_EQ(wnd->GetXEnd(), 600.0f);
    EXPECT_FLOAT_EQ(wnd->GetHomeXStart(), 0.0f) << "home range kept";
    EXPECT_EQ(wnd->IsZoomed(), 1);
    EXPECT_FALSE(wnd->GetScrollBar()->isEnabled());
    EXPECT_NEAR(curve->GetYRange().max, 160.0f, 1e-3);
    EXPECT_NEAR(curve->GetYRange().min, -40.0f, 1e-3);
    EXPECT_FLOAT_EQ(curve->GetOrgYRange().max, 200.0f) << "reference range kept";
    EXPECT_EQ(owner.count(TraceMessageEvent::kYRangeChanged), 1);

    // Right-click restores the home range and the reference Y range.
    QTest::mouseClick(wnd, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_FLOAT_EQ(wnd->GetXStart(), 0.0f);
    EXPECT_FLOAT_EQ(wnd->GetXEnd(), 1000.0f);
    EXPECT_EQ(wnd->IsZoomed(), 0);
    EXPECT_FLOAT_EQ(curve->GetYRange().max, 200.0f);
}

TEST_F(MouseTest, RectangleMustBeTwentyPixelsAndDownRight)
{
    api->SetDragZoom(1);
    struct Case {
        QPoint from, to;
        bool zooms;
        const char* what;
    } cases[] = {
        {{100, 100}, {119, 200}, false, "19 pixels wide"},
        {{100, 100}, {120, 200}, true, "20 pixels wide"},
        {{100, 100}, {200, 119}, false, "19 pixels high"},
        {{300, 300}, {100, 100}, false, "lower right to upper left"},
        {{20, 5}, {120, 120}, true, "start outside the plot is clamped for the test only"},
    };
    for (const Case& k : cases) {
        QTest::mouseClick(wnd, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
        owner.messages.clear();
        Drag(k.from, k.to);
        EXPECT_EQ(wnd->IsZoomed() == 1, k.zooms) << k.what;
        EXPECT_EQ(owner.count(TraceMessageEvent::kYRangeChanged), k.zooms ? 1 : 0) << k.what;
    }
    // The unclamped start point sets the new start: 20 - 50 pixels before the old one.
    EXPECT_NEAR(wnd->GetXStart(), -30.0f * 1000.0f / 540.0f, 1e-3);
}

TEST_F(MouseTest, ReverseDragDrawsNoRectangle)
{
    api->SetDragZoom(1);
    QTest::mousePress(wnd, Qt::LeftButton, Qt::NoModifier, {300, 300});
    QTest::mouseMove(wnd, {200, 200});
    QImage reverse = Paint().copy();
    QTest::mouseMove(wnd, {400, 340});
    QImage forward = Paint().copy();
    QTest::mouseRelease(wnd, Qt::LeftButton, Qt::NoModifier, {400, 340});
    // The dotted green outline runs along y = 300 from x = 300 rightwards.
    int green = 0, greenReverse = 0;
    for (int x = 300; x < 400; ++x) {
        green += IsColor(forward, x, 300, 0, 255, 0);
        greenReverse += IsColor(reverse, x, 200, 0, 255, 0) + IsColor(reverse, x - 100, 300, 0, 255, 0);
    }
    EXPECT_GT(green, 20);
    EXPECT_EQ(greenReverse, 0);
    SaveOnFailure(forward, "zoomrect");
}

TEST_F(MouseTest, NarrowZoomsAreWidened)
{
    api->SetDragZoom(1);
    // Zoom first to 100 ms across the plot, then to a 3-interval span.
    Drag({50, 30}, {104, 340});
    ASSERT_FLOAT_EQ(wnd->GetXEnd() - wnd->GetXStart(), 100.0f);
    Drag({100, 30}, {120, 340});  // 20 px = 3.7 ms
    EXPECT_FLOAT_EQ(wnd->GetXEnd() - wnd->GetXStart(), 5.0f);

    // Y: a curve range of 0.01 over the plot, zoomed to 20 pixels.
    QTest::mouseClick(wnd, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
    curve->SetYRange(0.01f, 0.0f);
    Drag({100, 100}, {200, 120});
    const YRangePair r = curve->GetYRange();
    EXPECT_NEAR(r.max - r.min, 0.099975f, 1e-6);
    EXPECT_NEAR(r.max, 0.01f - 0.01f / 340 * 80, 1e-6);
}

TEST_F(MouseTest, PanMovesTimeAndEveryCurve)
{
    ICurveBase* second = AddCurve("d", std::vector<float>(1001, 1.0f));
    api->SetMoveType(3);
    owner.messages.clear();
    // 54 pixels left = +100 ms; 34 pixels down = +40 units on a range of 400.
    Drag({300, 200}, {246, 234}, 2);
    EXPECT_NEAR(wnd->GetXStart(), 100.0f, 1e-3);
    EXPECT_NEAR(wnd->GetXEnd(), 1100.0f, 1e-3);
    EXPECT_NEAR(wnd->GetHomeXStart(), 100.0f, 1e-3) << "not zoomed: home follows";
    EXPECT_NEAR(curve->GetYRange().max, 240.0f, 1e-3);
    EXPECT_NEAR(second->GetYRange().min, -160.0f, 1e-3);
    EXPECT_EQ(owner.count(TraceMessageEvent::kYRangeChanged), 2) << "one per mouse move";

    // Type 1 moves the time axis only.
    api->SetMoveType(1);
    owner.messages.clear();
    Drag({300, 200}, {354, 300}, 1);
    EXPECT_NEAR(wnd->GetXStart(), 0.0f, 1e-3);
    EXPECT_NEAR(curve->GetYRange().max, 240.0f, 1e-3);
    EXPECT_EQ(owner.count(TraceMessageEvent::kYRangeChanged), 0);
}

TEST_F(MouseTest, DragLeavingThePlotIsCancelled)
{
    api->SetMoveType(1);
    QTest::mousePress(wnd, Qt::LeftButton, Qt::NoModifier, {300, 200});
    QTest::mouseMove(wnd, {300, 380});  // below the plot
    QTest::mouseMove(wnd, {200, 200});
    QTest::mouseRelease(wnd, Qt::LeftButton, Qt::NoModifier, {200, 200});
    EXPECT_FLOAT_EQ(wnd->GetXStart(), 0.0f);
}

TEST_F(MouseTest, EnterAndEscapeStayInTheWindow)
{
    QDialog dialog;
    CFenwyTraceAPI inner;
    ASSERT_EQ(inner.CreateWaveWnd(0, {}, {}, kTraceWndChild | kTraceWndVisible, TraceRect{0, 0, 300, 200}, &dialog), 1);
    dialog.show();
    QTest::mouseClick(inner.Window(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 90));
    QTest::keyClick(inner.Window(), Qt::Key_Escape);
    QTest::keyClick(inner.Window(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // The same keys on a plain child reach the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MouseTest, ControlClickTogglesTheStyleOfTheCurveHit)
{
    // The zero line lies at y = 20 + 170 = 190.
    QTest::keyPress(wnd, Qt::Key_Control);
    QTest::mouseClick(wnd, Qt::LeftButton, Qt::NoModifier, QPoint(300, 192));
    QTest::keyRelease(wnd, Qt::Key_Control);
    EXPECT_EQ(curve->GetStyle(), 1);
    QTest::mouseClick(wnd, Qt::LeftButton, Qt::NoModifier, QPoint(300, 192));
    EXPECT_EQ(curve->GetStyle(), 1) << "without Ctrl the style stays";
    QTest::mouseClick(wnd, Qt::LeftButton, Qt::ControlModifier, QPoint(300, 250));
    EXPECT_EQ(curve->GetStyle(), 1) << "a miss toggles nothing";
}

TEST_F(MouseTest, ScrollBarSpansTheData)
{
    api->SetCurDataLen(12000);
    Flush();
    QScrollBar* bar = wnd->GetScrollBar();
    // Units of 20 samples: 0 .. 599 with a page of 50, so positions 0 .. 550.
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 550);
    EXPECT_EQ(bar->pageStep(), 50);
    EXPECT_EQ(bar->value(), 550);

    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_FLOAT_EQ(wnd->GetXStart(), 0.0f);
    EXPECT_FLOAT_EQ(wnd->GetXEnd(), 1000.0f);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_FLOAT_EQ(wnd->GetXStart(), 1000.0f);
    EXPECT_FLOAT_EQ(wnd->GetHomeXStart(), 1000.0f);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_FLOAT_EQ(wnd->GetXEnd(), 11999.0f) << "the last page follows the newest samples";

    // Appending samples brings the bar up to date every 20 samples.
    api->SetCurDataLen(2000);
    Flush();
    EXPECT_EQ(bar->maximum(), 50);  // units 0 .. 99, page 50
    for (int i = 0; i < 20; ++i)
        api->AddDataLen();
    EXPECT_EQ(bar->maximum(), 50) << "posted, not yet handled";
    Flush();
    EXPECT_EQ(bar->maximum(), 51);

    // Few samples: nothing to scroll, the bar is disabled but stays.
    api->SetCurDataLen(500);
    Flush();
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_TRUE(bar->isVisible());
}
