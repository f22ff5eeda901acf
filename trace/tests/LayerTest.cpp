// The kept drawing of the steady leading curves: whatever changes between
// two paints, a paint that reuses it gives the picture a full repaint gives.
#include "TraceTestSupport.h"

#include <QScrollBar>

#include <cmath>
#include <functional>

using LayerTest = TraceWindowTest;

namespace {

std::vector<float> wave(int n, float phase, float amplitude)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = amplitude * std::sin(float(i) * 0.05f + phase);
    return v;
}

}  // namespace

TEST_F(LayerTest, ReusedDrawingMatchesAFullRepaint)
{
    MakeWindow(640, 400);
    constexpr int kCurves = 12, kSteady = 10, kSamples = 1500;
    std::vector<ICurveBase*> curves;
    auto build = [&](float phase) {
        curves.clear();
        for (int k = 0; k < kCurves; ++k) {
            ICurveBase* c = AddCurve(QString("c%1").arg(k), wave(kSamples, phase + float(k), 150.0f));
            c->SetColor(k < kSteady ? TraceRgb(160, 160, 160) : TraceRgb(255, 0, 0));
            c->SetDrawType(k % 3 == 2 ? 1 : 0);
            c->SetLineWidth(k % 4 == 3 ? 2 : 1);
            curves.push_back(c);
        }
        api->SetXSampNumb(kSamples - 1);
    };
    build(0.0f);
    api->SetSteadyCurves(kSteady);
    Paint();  // draws everything and keeps the first curves

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int reused;  // leading curves the paint after the change takes from the kept drawing
    };
    const std::vector<Step> steps = {
        {"nothing changed", [] {}, kSteady},
        {"a curve after the steady ones", [&] { curves[11]->SetColor(TraceRgb(0, 255, 0)); }, kSteady},
        {"curves replaced by look-alikes with other samples",
         [&] {
             api->RemoveAll();
             build(0.5f);
         },
         0},
        {"colour of a steady curve", [&] { curves[3]->SetColor(TraceRgb(0, 0, 255)); }, 0},
        {"samples of a steady curve", [&] { curves[0]->AddValue(120.0f); }, 0},
        {"range of a steady curve", [&] { curves[5]->SetYRange(100.0f, -300.0f); }, 0},
        {"a steady curve hidden", [&] { curves[7]->SetShow(0); }, 0},
        {"line width", [&] { curves[1]->SetLineWidth(3); }, 0},
        {"zoomed in", [&] { api->SetXSampNumb(400); }, 0},
        {"scrolled", [&] { wnd->GetScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub); }, 0},
        {"names shown", [&] { api->ShowMark(1); }, 0},
        {"resized", [&] { api->UpdateWndSize(TraceRect{0, 0, 560, 380}); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Flush();
        step.change();  // no events until the paint: a queued paint would keep the new view first
        const QImage reused = Paint().copy();
        EXPECT_EQ(wnd->GetLastReusedCount(), step.reused);
        api->SetSteadyCurves(0);
        const QImage full = Paint().copy();
        EXPECT_EQ(wnd->GetLastReusedCount(), 0);
        EXPECT_TRUE(reused == full) << "the kept drawing changed the picture";
        if (!(reused == full))
            SaveOnFailure(reused, "layer_reused"), SaveOnFailure(full, "layer_full");
        api->SetSteadyCurves(kSteady);
        Paint();
    }
    // Fewer curves than the steady count: the window keeps what it has.
    api->RemoveAll();
    AddCurve("only", wave(kSamples, 0.0f, 100.0f));
    Paint();
    const QImage once = Paint().copy();
    EXPECT_EQ(wnd->GetLastReusedCount(), 1);
    api->SetSteadyCurves(0);
    EXPECT_TRUE(once == Paint());
}
