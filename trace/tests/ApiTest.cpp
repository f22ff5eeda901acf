// The exported object: creation, lifetime of the window and its curves, and
// the exports with fixed results.
#include "TraceTestSupport.h"

#include <QFile>
#include <QPointer>
#include <QScrollBar>

namespace {

const std::uint32_t kStyle = kTraceWndChild | kTraceWndVisible;

}  // namespace

TEST(TraceApi, CreationResults)
{
    QWidget parent;
    CFenwyTraceAPI api;
    EXPECT_EQ(api.IsCreated(), 0);
    EXPECT_EQ(api.GetWaveWnd(), nullptr);
    EXPECT_EQ(api.CreateWaveWnd(1, {}, {}, kStyle, TraceRect{0, 0, 100, 100}, &parent), 0)
        << "a non-zero type needs a stored window";
    EXPECT_EQ(api.IsCreated(), 0);

    ASSERT_EQ(api.CreateWaveWnd(0, "cls", "name", kStyle, TraceRect{10, 20, 310, 240}, &parent, 0xFFFD), 1);
    EXPECT_EQ(api.IsCreated(), 1);
    CGraphWnd* wnd = api.Window();
    EXPECT_EQ(wnd->GetDlgCtrlID(), 21000) << "the identifier passed in is not used";
    EXPECT_EQ(wnd->parentWidget(), &parent);
    EXPECT_EQ(wnd->geometry(), QRect(10, 20, 300, 220));
    EXPECT_EQ(wnd->GetScrollBar()->geometry(), QRect(0, 200, 300, 20));
    EXPECT_EQ(wnd->GetFrameImage().size(), QSize(300, 200));

    EXPECT_EQ(api.CreateWaveWnd(0, {}, {}, kStyle, TraceRect{0, 0, 10, 10}, nullptr), 0);
    EXPECT_EQ(api.IsCreated(), 1) << "a null parent leaves the flag alone";

    // Display defaults after creation.
    EXPECT_EQ(api.IsShowName(), 1);
    EXPECT_EQ(api.IsShowMark(), 0);
    EXPECT_EQ(api.IsShowTip(), 0);
    EXPECT_EQ(api.IsShowCursor(), 0);
    EXPECT_EQ(api.IsDragZoomEnable(), 0);
    EXPECT_FLOAT_EQ(api.GetSampInterVal(), 1.0f);

    parent.show();
    api.UpdateWndSize(TraceRect{0, 0, 500, 320});
    EXPECT_EQ(wnd->geometry(), QRect(0, 0, 500, 320));
    EXPECT_EQ(wnd->GetScrollBar()->geometry(), QRect(0, 300, 500, 20));
    EXPECT_EQ(wnd->GetFrameImage().size(), QSize(500, 300));
}

TEST(TraceApi, DeletingTheObjectDestroysWindowAndCurves)
{
    QWidget parent;
    auto api = std::make_unique<CFenwyTraceAPI>();
    ASSERT_EQ(api->CreateWaveWnd(0, {}, {}, kStyle, TraceRect{0, 0, 400, 300}, &parent), 1);
    QPointer<QWidget> wnd = api->GetWaveWnd();
    for (int i = 0; i < 5; ++i) {
        QString name = QString("c%1").arg(i);
        ICurveBase* c = api->CreateNewCurve(name, 0);
        for (int k = 0; k < 12001; ++k)
            c->AddValue(float(k));
    }
    api->CreateCmpCurve(0);
    api->SetCurDataLen(12000);
    api->ShowCursor(1);
    api->Remove(2u);
    wnd->grab();
    api.reset();
    EXPECT_TRUE(wnd.isNull());
    EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());
}

TEST(TraceApi, SecondWindowReplacesTheFirst)
{
    QWidget parent;
    CFenwyTraceAPI api;
    ASSERT_EQ(api.CreateWaveWnd(0, {}, {}, kStyle, TraceRect{0, 0, 200, 200}, &parent), 1);
    QPointer<QWidget> first = api.GetWaveWnd();
    QString name = "a";
    api.CreateNewCurve(name, 0);
    ASSERT_EQ(api.CreateWaveWnd(0, {}, {}, kStyle, TraceRect{0, 0, 200, 200}, &parent), 1);
    EXPECT_TRUE(first.isNull()) << "the first window does not outlive its owner's pointer";
    EXPECT_EQ(api.GetCurveCount(), 0);
}

TEST(TraceApi, ParentDestroyedFirst)
{
    auto parent = std::make_unique<QWidget>();
    CFenwyTraceAPI api;
    ASSERT_EQ(api.CreateWaveWnd(0, {}, {}, kStyle, TraceRect{0, 0, 200, 200}, parent.get()), 1);
    QString name = "a";
    api.CreateNewCurve(name, 0);
    parent.reset();  // takes the window and its curves with it
    EXPECT_EQ(api.GetWaveWnd(), nullptr);
    EXPECT_EQ(api.GetCurveCount(), 0);
    EXPECT_EQ(api.GetCurve(0u), nullptr);
    EXPECT_EQ(api.GetIndex(nullptr), -1);
    api.UpdateWnd();
}

TEST(TraceApi, FixedResultExports)
{
    QWidget parent;
    CFenwyTraceAPI api;
    ASSERT_EQ(api.CreateWaveWnd(0, {}, {}, kStyle, TraceRect{0, 0, 200, 200}, &parent), 1);
    // Whatever was set before, these keep their results.
    api.SetXAxisStyle(3);
    api.SetYSegCount(7);
    api.SetXSegCount(7);
    api.SetMargin(TraceRect{1, 2, 3, 4});
    api.ShowCursorY(1);
    api.ShowAxes(false);
    api.ShowGird(false);
    api.UpdateAxes();
    api.Pan({0, 0}, {10, 10});
    api.panLength(5, 5);
    api.SaveAsBMP("x.bmp");
    api.CreateBMP("x.bmp", nullptr, QImage());
    api.SetZoomType(4);
    api.SetTipBkMode(2);
    EXPECT_EQ(api.IsYCursorShow(), 0);
    EXPECT_EQ(api.GetXAxisStyle(), 0);
    EXPECT_EQ(api.GetYSegCount(), 0);
    const TraceRect m = api.GetMargin();
    EXPECT_EQ(m.left | m.top | m.right | m.bottom, 0);
    EXPECT_EQ(api.AddCurve("a", "a", "V", 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(api.GetCurveCount(), 0) << "AddCurve adds nothing";
    EXPECT_EQ(api.AddData(QString("a"), 1, 2), 0);
    EXPECT_EQ(api.AddData(static_cast<ICurveBase*>(nullptr), 1, 2), 0);
    EXPECT_FALSE(QFile::exists("x.bmp"));
}

TEST(TraceApi, OperationsWithoutAWindowAreHarmless)
{
    CFenwyTraceAPI api;
    QString name = "a";
    EXPECT_EQ(api.CreateNewCurve(name, 0), nullptr);
    EXPECT_EQ(api.GetTimeData(), nullptr);
    api.AutoRange(0);
    api.SetCurDataLen(10);
    EXPECT_EQ(api.GetCurDataLen(), 0);
}
