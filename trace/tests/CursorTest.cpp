// Cursors, their tables and dialog, and the read-out box under the mouse.
#include "TraceTestSupport.h"

#include "CCursorDlg.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>

namespace {

// Plot (50, 20) .. (590, 360), 540 x 340; 1001 samples of a ramp (value =
// index), 1 ms apart, view 0 .. 1000 ms. Cursor A starts at x = 110, B at
// x = 530; the upper horizontal cursor at y = 60, the lower at y = 320.
class CursorTest : public TraceWindowTest
{
protected:
    void SetUp() override
    {
        MakeWindow(640, 400);
        api->ShowName(0);
        std::vector<float> ramp(1001);
        for (int i = 0; i < 1001; ++i)
            ramp[std::size_t(i)] = float(i);
        curve = AddCurve("ramp", ramp);
        api->SetXSampNumb(1000);
        api->SetWndHandle(&owner);
        Paint();
        Flush();
    }

    void ShowCursors()
    {
        api->ShowCursor(1);
        Paint();
    }

    void DragFrom(QPoint from, QPoint to)
    {
        QTest::mousePress(wnd, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(wnd, to);
        QTest::mouseRelease(wnd, Qt::LeftButton, Qt::NoModifier, to);
        Paint();
    }

    ICurveBase* curve = nullptr;
    MessageRecorder owner;
    const double u = 1000.0 / 540.0;  // ms per pixel
};

double rms(int from, int to)
{
    double sum = 0;
    for (int i = from; i <= to; ++i)
        sum += double(i) * i;
    return std::sqrt(sum / (to - from + 1));
}

}  // namespace

TEST_F(CursorTest, VerticalTableAtNearestSamples)
{
    ShowCursors();
    EXPECT_TRUE(wnd->GetCursorDlg()->isVisible());
    const XCursorArray& rows = wnd->GetLastVerticalRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].name, "时间(ms)");
    EXPECT_NEAR(rows[0].a, 60 * u, 1e-3);
    EXPECT_NEAR(rows[0].b, 1000 - 60 * u, 1e-3);
    // Samples 112 .. 888 lie between the two times.
    EXPECT_EQ(rows[1].name, "ramp");
    EXPECT_EQ(rows[1].a, 112.0f);
    EXPECT_EQ(rows[1].b, 888.0f);
    EXPECT_EQ(rows[1].ba, 776.0f);
    EXPECT_EQ(rows[1].min, 112.0f);
    EXPECT_EQ(rows[1].max, 888.0f);
    EXPECT_NEAR(rows[1].rms, rms(112, 888), 1e-2);

    // The dialog's table: "--" for the time row's statistics only.
    QTableWidget* table = wnd->GetCursorDlg()->VerticalList();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), QString::asprintf("%0.3f", 60 * u));
    for (int col = 4; col <= 6; ++col)
        EXPECT_EQ(table->item(0, col)->text(), "--");
    EXPECT_EQ(table->item(1, 5)->text(), "112.000");
}

TEST_F(CursorTest, InterpolatedStyleReadsBetweenSamples)
{
    api->SetTipStyle(0);
    ShowCursors();
    const XCursorArray& rows = wnd->GetLastVerticalRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NEAR(rows[1].a, 60 * u, 1e-3);
    EXPECT_NEAR(rows[1].b, 1000 - 60 * u, 1e-3);
    EXPECT_NEAR(rows[1].min, 60 * u, 1e-3) << "the cursor values take part in MIN and MAX";
}

TEST_F(CursorTest, CursorsBeyondTheDataUseTheEndSamples)
{
    // A view of 2000 ms with the data in its middle: -499.5 .. 1500.5 ms,
    // 2000 / 540 ms per pixel; sample 0 at x = 184, sample 1000 at x = 454.
    api->SetXSampNumb(2000);
    api->AutoXRange();
    ShowCursors();
    struct Case {
        int xA, xB;
        float a, b;
        const char* what;
    } cases[] = {
        {110, 530, 0, 1000, "A before the first sample, B beyond the last"},
        {110, 150, 0, 0, "both before the first sample"},
        {500, 560, 1000, 1000, "both after the last sample"},
    };
    for (const Case& k : cases) {
        const int xA = 50 + wnd->GetCursorOffset(0);
        const int xB = 590 - wnd->GetCursorOffset(1);
        // Move B first when A would have to pass over it.
        if (k.xA > xB) {
            DragFrom({xB, 25}, {k.xB, 25});
            DragFrom({xA, 25}, {k.xA, 25});
        } else {
            DragFrom({xA, 25}, {k.xA, 25});
            DragFrom({xB, 25}, {k.xB, 25});
        }
        const X_CURSORINFO& row = wnd->GetLastVerticalRows()[1];
        EXPECT_EQ(row.a, k.a) << k.what;
        EXPECT_EQ(row.b, k.b) << k.what;
    }
}

TEST_F(CursorTest, DraggingAPastBKeepsEachValueWithItsCursor)
{
    ShowCursors();
    DragFrom({110, 25}, {560, 25});
    EXPECT_EQ(wnd->GetCursorOffset(0), 510);
    const XCursorArray& rows = wnd->GetLastVerticalRows();
    EXPECT_LT(rows[0].ba, 0.0f);
    // A at 944.4 ms, B at 888.9 ms: each reads its own nearest sample.
    EXPECT_EQ(rows[1].a, 944.0f);
    EXPECT_EQ(rows[1].b, 889.0f);
    EXPECT_LT(rows[1].ba, 0.0f);

    // A move outside the plot is refused.
    DragFrom({560, 25}, {40, 25});
    EXPECT_EQ(wnd->GetCursorOffset(0), 510);
}

TEST_F(CursorTest, LockKeepsTheDistance)
{
    ShowCursors();
    wnd->GetCursorDlg()->LockBox()->click();
    Flush();
    ASSERT_EQ(wnd->GetCursorLock(), 1);
    DragFrom({110, 25}, {150, 25});
    EXPECT_EQ(wnd->GetCursorOffset(0), 100);
    EXPECT_EQ(wnd->GetCursorOffset(1), 20) << "B moved with A";
    DragFrom({150, 25}, {200, 25});  // B would leave the plot
    EXPECT_EQ(wnd->GetCursorOffset(0), 100);
    EXPECT_EQ(wnd->GetCursorOffset(1), 20);

    wnd->GetCursorDlg()->LockBox()->click();
    Flush();
    EXPECT_EQ(wnd->GetCursorLock(), 0);
}

TEST_F(CursorTest, HorizontalCursorsReadTheRange)
{
    ShowCursors();
    wnd->GetCursorDlg()->HorizontalButton()->click();
    Flush();
    ASSERT_EQ(wnd->GetCursorKind(), 3);
    Paint();
    const YCursorArray& rows = wnd->GetLastHorizontalRows();
    ASSERT_EQ(rows.size(), 1);
    const double v = 400.0 / 340.0;
    EXPECT_NEAR(rows[0].a, -200 + 40 * v, 1e-3);
    EXPECT_NEAR(rows[0].b, 200 - 40 * v, 1e-3);
    EXPECT_TRUE(wnd->GetCursorDlg()->HorizontalList()->isVisibleTo(wnd->GetCursorDlg()));
    EXPECT_FALSE(wnd->GetCursorDlg()->VerticalList()->isVisibleTo(wnd->GetCursorDlg()));

    // The upper cursor's grip is at the plot's right edge, around y = 60.
    DragFrom({585, 60}, {585, 100});
    EXPECT_EQ(wnd->GetCursorOffset(2), 80);
    DragFrom({585, 320}, {585, 300});
    EXPECT_EQ(wnd->GetCursorOffset(3), 60);
}

TEST_F(CursorTest, CursorLinesAreDrawnAtTheirOffsets)
{
    ShowCursors();
    QImage img = Paint();
    // Dash-dot-dot lines 2 pixels wide from the grip box down to the plot bottom.
    int cyan = 0, green = 0;
    for (int y = 40; y < 360; ++y) {
        cyan += IsColor(img, 110, y, 0, 255, 255);
        green += IsColor(img, 530, y, 0, 240, 0);
    }
    EXPECT_GT(cyan, 100);
    EXPECT_GT(green, 100);
    EXPECT_TRUE(IsColor(img, 104, 30, 0, 255, 255)) << "left side of A's grip box";
    SaveOnFailure(img, "cursors");
}

TEST_F(CursorTest, ClosingTheDialogHidesTheCursors)
{
    ShowCursors();
    CCursorDlg* dlg = wnd->GetCursorDlg();
    owner.messages.clear();
    dlg->close();
    Flush();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(api->IsShowCursor(), 0);
    EXPECT_EQ(owner.count(TraceMessageEvent::kCursorDlgClosed), 1);
    dlg->close();
    Flush();
    EXPECT_EQ(owner.count(TraceMessageEvent::kCursorDlgClosed), 2) << "closed twice, notified twice";

    // An empty update keeps the rows and the visible list.
    const int rows = dlg->VerticalList()->rowCount();
    dlg->UpdateVertical({});
    EXPECT_EQ(dlg->VerticalList()->rowCount(), rows);
}

TEST_F(CursorTest, ReadOutFollowsTheMouse)
{
    curve->SetDecimals(5);
    QString unit = "V";
    curve->SetUnit(unit);
    api->ShowTip(1);
    const QRgb box = qRgb(100, 120, 130);

    // At x = 300: 462.96 ms, nearest sample 463 at x = 300; box to the right, above.
    QTest::mouseMove(wnd, {300, 200});
    QImage img = Paint();
    ASSERT_EQ(wnd->GetLastReadOut().size(), 2);
    EXPECT_EQ(wnd->GetLastReadOut()[0], " X:463.000");
    EXPECT_EQ(wnd->GetLastReadOut()[1], " ramp:463.000(V)") << "decimals 5 show three";
    EXPECT_EQ(img.pixel(313, 200 - 46 - 8 + 43), box);
    EXPECT_NE(img.pixel(290, 200 - 46 - 8 + 43), box);
    SaveOnFailure(img, "readout");

    // Near the right edge the box flips to the left of the line.
    QTest::mouseMove(wnd, {585, 200});
    img = Paint();
    EXPECT_EQ(img.pixel(560, 200 - 46 - 8 + 43), box);
    EXPECT_NE(img.pixel(588, 200 - 46 - 8 + 43), box);

    // Near the top it goes below the mouse.
    QTest::mouseMove(wnd, {300, 40});
    img = Paint();
    EXPECT_EQ(img.pixel(313, 48 + 43), box);
    SaveOnFailure(img, "readout_top");

    api->ShowTip(0);
    img = Paint();
    EXPECT_NE(img.pixel(313, 48 + 43), box);
}
