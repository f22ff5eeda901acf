// Curve list, data length and time axis, and the automatic Y ranges.
#include "TraceTestSupport.h"

#include "CCurve.h"

#include <QScrollBar>

using RangeTest = TraceWindowTest;

TEST_F(RangeTest, TableRangeChoosesTheDivision)
{
    MakeWindow();
    struct Case {
        std::vector<float> data;
        float max, min;
        const char* what;
    } cases[] = {
        {{9, 1, 5}, 14, -6, "d = 1.6 gives g = 2, h = 2"},
        {{3.7f, 3.7f}, 8, -2, "flat: d = 0 gives g = 1, h = 3"},
        {{0, 50}, 70, -30, "d = 10 is in the table: g = 10, h = 2"},
        {{-1, -0.5f}, -0.3f, -1.3f, "negative middle: h = floor(-7.5) = -8"},
        {{0, 6e9f}, 3e9f + 5, 3e9f - 5, "d above the table gives g = 1"},
        {{0, 2e9f}, 6e9f, -4e9f, "d = 4e8 skips the missing 5e8 and takes 1e9"},
    };
    for (const Case& k : cases) {
        api->RemoveAll();
        ICurveBase* c = AddCurve("c", k.data);
        api->AutoRange(0);
        EXPECT_FLOAT_EQ(c->GetYRange().max, k.max) << k.what;
        EXPECT_FLOAT_EQ(c->GetYRange().min, k.min) << k.what;
        EXPECT_FLOAT_EQ(c->GetOrgYRange().max, k.max) << k.what;
        EXPECT_FLOAT_EQ(c->GetOrgYRange().min, k.min) << k.what;
    }
}

TEST_F(RangeTest, SymmetricRangeChoosesTheDivision)
{
    MakeWindow();
    api->SetAutoRangeType(1);
    struct Case {
        std::vector<float> data;
        float half;
        const char* what;
    } cases[] = {
        {{-3, 2}, 5, "x = 0.75 gives d = 1"},
        {{-30, 10}, 50, "x = 7.5 gives d = 10"},
        {{0.001f, -0.001f}, 5, "below the table gives d = 1"},
        {{4, 0}, 10, "x = 1 exactly gives the next value, 2"},
        {{-400000, 0}, 500000, "x = 100000 gives 100000"},
        {{0, 500000}, 5, "above the table gives d = 1"},
        {{0, 7000}, 10000, "x = 1750 lies between 1500 and 2000"},
    };
    for (const Case& k : cases) {
        api->RemoveAll();
        ICurveBase* c = AddCurve("c", k.data);
        api->AutoRange(0);
        EXPECT_FLOAT_EQ(c->GetYRange().max, k.half) << k.what;
        EXPECT_FLOAT_EQ(c->GetYRange().min, -k.half) << k.what;
        EXPECT_FLOAT_EQ(c->GetOrgYRange().max, k.half) << k.what;
    }

    // Any other type goes back to the table-based range.
    api->SetAutoRangeType(0);
    api->RemoveAll();
    ICurveBase* c = AddCurve("c", {9, 1});
    api->AutoRange(0);
    EXPECT_FLOAT_EQ(c->GetYRange().max, 14);
}

TEST_F(RangeTest, AutoRangeNeedsData)
{
    MakeWindow();
    QString n = "c";
    ICurveBase* c = api->CreateNewCurve(n, 0);
    c->AddValue(100);
    api->AutoRange(0);
    EXPECT_EQ(c->GetYRange().max, 200.0f) << "no data length yet";
    api->AutoRange(5);  // no such curve
    api->AutoRange(static_cast<ICurveBase*>(nullptr));
}

TEST_F(RangeTest, GridIndexFindsOrResetsTheDivision)
{
    MakeWindow();
    QStringList texts;
    texts << "stale";
    api->GetGridArray(texts, 0);
    ASSERT_EQ(texts.size(), 32);
    EXPECT_EQ(texts.first(), "0.01");
    EXPECT_EQ(texts[3], "0.10");
    EXPECT_EQ(texts.last(), "1000000000");

    ICurveBase* c = AddCurve("c", {0, 1});
    int index = -1;
    c->SetYRange(100, -100);
    EXPECT_EQ(api->GetYGridIndex(0, index), 1);
    EXPECT_EQ(index, 10);  // "20"

    c->SetYRange(7, -7);
    EXPECT_EQ(api->GetYGridIndex(0, index), 1);
    EXPECT_EQ(index, 15);
    EXPECT_EQ(c->GetYRange().max, 5000.0f);
    EXPECT_EQ(c->GetOrgYRange().min, -5000.0f);

    index = -1;
    EXPECT_EQ(api->GetYGridIndex(3, index), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(RangeTest, DivisionRangeKeepsTheCentre)
{
    MakeWindow();
    ICurveBase* c = AddCurve("c", {0});
    c->SetYRange(30, 10);
    api->SetYRange(0, 2.5f);
    EXPECT_EQ(c->GetYRange().max, 32.5f);
    EXPECT_EQ(c->GetYRange().min, 7.5f);
    EXPECT_EQ(c->GetOrgYRange().max, 32.5f);
    api->SetYRange(4, 1.0f);  // no curve: nothing
}

TEST_F(RangeTest, OffsetYMovesByPixelsWithinLimits)
{
    MakeWindow(640, 400);
    ICurveBase* c = AddCurve("c", {0});
    Paint();  // one legend row: top margin 28, plot height 332
    ASSERT_EQ(wnd->GetTopMargin(), 28);
    c->SetYRange(166, -166);  // 1 unit per pixel
    EXPECT_EQ(api->OffsetY(10, 0), 1);
    EXPECT_FLOAT_EQ(c->GetYRange().max, 176);
    EXPECT_FLOAT_EQ(c->GetYRange().min, -156);
    EXPECT_FLOAT_EQ(c->GetOrgYRange().max, 200) << "the reference range stays";

    c->SetYRange(999990, 0);
    EXPECT_EQ(api->OffsetY(340, 0), 0) << "beyond one million";
    EXPECT_FLOAT_EQ(c->GetYRange().max, 999990);

    EXPECT_EQ(api->OffsetY(1, 1), 1) << "index past the ordinary curves";
    EXPECT_EQ(api->OffsetY(1, -1), 0) << "no such curve";
}

TEST_F(RangeTest, DataLengthAndTimeAxis)
{
    MakeWindow();
    api->SetSampInterval(0.5f);
    api->SetCurDataLen(12000);
    EXPECT_EQ(api->GetCurDataLen(), 12000);
    EXPECT_FLOAT_EQ(api->GetTimeData()[11999], 5999.5f);
    // The view follows the newest samples: 1000 intervals ending at the last.
    EXPECT_FLOAT_EQ(wnd->GetXEnd(), 5999.5f);
    EXPECT_FLOAT_EQ(wnd->GetXStart(), 5499.5f);
    EXPECT_FLOAT_EQ(wnd->GetHomeXStart(), 5499.5f);

    api->SetCurDataLen(12001);
    EXPECT_EQ(api->GetCurDataLen(), 0);
    EXPECT_FLOAT_EQ(wnd->GetXEnd(), 0.0f);
    api->SetCurDataLen(-3);
    EXPECT_EQ(api->GetCurDataLen(), 0) << "a negative length is no length";

    api->SetCurDataLen(12000);
    api->AddDataLen();
    EXPECT_EQ(api->GetCurDataLen(), 1) << "the 12,001st sample restarts at 0";
    EXPECT_FLOAT_EQ(api->GetTimeData()[0], 0.0f);
    api->SetSampInterval(2.0f);
    api->AddDataLen();
    EXPECT_FLOAT_EQ(api->GetTimeData()[1], 2.0f);
    EXPECT_FLOAT_EQ(api->GetSampInterVal(), 2.0f);
}

TEST_F(RangeTest, ViewSizeAndCentring)
{
    MakeWindow();
    api->SetCurDataLen(400);
    api->SetXSampNumb(1000);
    EXPECT_FLOAT_EQ(wnd->GetXEnd(), 399);
    EXPECT_FLOAT_EQ(wnd->GetXStart(), -601);
    api->AutoXRange();
    EXPECT_FLOAT_EQ(wnd->GetXStart(), -300) << "data in the middle of the view";
    EXPECT_FLOAT_EQ(wnd->GetXEnd(), 700);
    EXPECT_FLOAT_EQ(wnd->GetHomeXStart(), -601) << "home range unchanged";

    int sizes[11] = {};
    api->GetSampNumbArray(sizes);
    EXPECT_EQ(sizes[0], 100);
    EXPECT_EQ(sizes[5], 1000);
    EXPECT_EQ(sizes[10], 10000);
    api->GetSampNumbArray(nullptr);
}

TEST_F(RangeTest, CurveListOrderAndCompareCurves)
{
    MakeWindow();
    QString a = "a", empty;
    ICurveBase* ca = api->CreateNewCurve(a, 0);
    ca->SetColor(TraceRgb(0, 0, 255));
    ICurveBase* cmp = api->CreateCmpCurve(0);
    ASSERT_NE(cmp, nullptr);
    EXPECT_EQ(cmp->GetName(), "a");
    EXPECT_EQ(cmp->GetColor(), TraceRgb(160, 160, 160));
    EXPECT_EQ(ca->GetLinkCurve(), cmp);
    EXPECT_EQ(api->CreateCmpCurve(7), nullptr);

    ICurveBase* cb = api->CreateNewCurve(empty, 0);
    EXPECT_EQ(empty, "无") << "the caller's string is filled in";
    EXPECT_EQ(cb->GetName(), "无");
    EXPECT_EQ(api->GetIndex(cb), 1) << "new curves stay ahead of compare curves";
    EXPECT_EQ(api->GetIndex(cmp), 2);
    EXPECT_EQ(api->GetCurveCount(), 3);
    EXPECT_EQ(api->GetCurve(QString("a")), ca);
    EXPECT_EQ(api->GetCurve(QString("A")), nullptr);
    EXPECT_EQ(api->GetCurve(3u), nullptr);

    EXPECT_EQ(api->Remove(3u), 0);
    EXPECT_EQ(api->Remove(QString("nope")), 0);
    EXPECT_EQ(api->Remove(QString("无")), 1);
    EXPECT_EQ(api->GetIndex(cb), -1);
    EXPECT_EQ(api->GetCurveCount(), 2);

    api->RemoveAll();
    EXPECT_EQ(api->GetCurveCount(), 0);
    EXPECT_EQ(wnd->GetCompareCount(), 0);
}

TEST_F(RangeTest, RemovingACompareCurveClearsItsSourceLink)
{
    MakeWindow();
    QString a = "a";
    ICurveBase* ca = api->CreateNewCurve(a, 0);
    api->CreateCmpCurve(0);
    EXPECT_EQ(api->Remove(1u), 1);
    EXPECT_EQ(wnd->GetCompareCount(), 0);
    EXPECT_EQ(ca->GetLinkCurve(), nullptr);
    // Settings that are mirrored must not reach the deleted curve.
    ca->SetYRange(1, -1);
    ca->SetShow(0);
    QString b = "b";
    ICurveBase* cb = api->CreateNewCurve(b, 0);
    EXPECT_EQ(api->GetIndex(cb), 1);
}

TEST_F(RangeTest, StoredOnlySwitches)
{
    MakeWindow();
    api->SetZoomRate(5);
    EXPECT_FLOAT_EQ(wnd->GetZoomRate(), 2.0f);
    api->SetZoomRate(0.5f);
    EXPECT_FLOAT_EQ(wnd->GetZoomRate(), 1.5f);

    api->ShowTip(7);
    EXPECT_EQ(api->IsShowTip(), 1);
    api->SetMoveType(3);
    EXPECT_EQ(api->IsMoveEnable(), 1);
    api->SetMoveType(0);
    EXPECT_EQ(api->IsMoveEnable(), 0);

    api->SetTrigTime(24, 5, 6, 7, 8, 9);
    EXPECT_EQ(wnd->GetTrigTime(), "触发时间: 24/05/06  07:08:09");
}

TEST_F(RangeTest, RestoreAndClear)
{
    MakeWindow();
    ICurveBase* c = AddCurve("c", {1, 2, 3});
    c->SetOrgYRange(10, -10);
    c->SetYRange(3, 1);
    api->Restore();
    EXPECT_EQ(c->GetYRange().max, 10);
    api->ClearAllData();
    EXPECT_EQ(api->GetCurDataLen(), 0);
    EXPECT_EQ(c->GetData()[1], 0.0f);
    EXPECT_EQ(api->GetTimeData()[2], 0.0f);
}
