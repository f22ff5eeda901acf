// The resonance dialog: spectra of picked channels in stacked panes, the
// peaks marked, the read-out under the pointer, its picture.
#include <gtest/gtest.h>

#include <cmath>

#include "CDialogScopeFft.h"
#include "CSpectrumChart.h"
#include "PanelsTestSupport.h"
#include "ScopeTypes.h"

TEST(ResonanceDialog, FourChannelsInStackedPanes) {
  PanelsApp();
  constexpr double kPi = 3.14159265358979323846;
  const int m = 1000;
  std::vector<float> samples;
  const double freqs[4][2] = {{250, 1200}, {500, 2000}, {125, 3000}, {800, 1600}};
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < m; ++i) {
      const double t = i * 0.125e-3;
      samples.push_back(static_cast<float>(10 * std::sin(2 * kPi * freqs[ch][0] * t) +
                                           4 * std::sin(2 * kPi * freqs[ch][1] * t) + 0.3 * std::sin(i * 0.9)));
    }
  CDialogScopeFft dialog;
  dialog.SetData(samples, {"速度反馈", "转矩指令", "位置偏差", "速度指令"},
                 {kChannelColours[0], kChannelColours[1], Rgb(200, 0, 200), Rgb(0, 160, 0)});
  dialog.SetSampleInterval(0.125f);
  dialog.show();
  ASSERT_EQ(1024, dialog.FftSize());
  ASSERT_EQ(4u, dialog.Curves().size());
  EXPECT_EQ(1024, dialog.Curves()[0]->GetCount());
  const auto& spectra = dialog.Chart()->Spectra();
  ASSERT_EQ(4u, spectra.size());
  for (size_t ch = 0; ch < 4; ++ch) {
    std::vector<double> marked;
    for (const auto& p : spectra[ch].points)
      if (p.marked) marked.push_back(p.frequency);
    ASSERT_EQ(2u, marked.size()) << ch;
    EXPECT_NEAR(std::min(freqs[ch][0], freqs[ch][1]), marked[0], 8.0) << ch;
    EXPECT_NEAR(std::max(freqs[ch][0], freqs[ch][1]), marked[1], 8.0) << ch;
  }
  // Three split panes of 25 % and the last in the rest.
  const QRect p0 = dialog.Chart()->PaneRect(0), p3 = dialog.Chart()->PaneRect(3);
  EXPECT_EQ(dialog.Chart()->PlotRect().height() / 4, p0.height());
  EXPECT_EQ(dialog.Chart()->PlotRect().bottom(), p3.bottom());
  EXPECT_GT(p3.height(), p0.height() / 2);
  QTest::mouseMove(dialog.Chart(), p0.center());
  EXPECT_TRUE(dialog.Chart()->ReadOut().startsWith("Frequnce: ")) << dialog.Chart()->ReadOut().toStdString();
  EXPECT_TRUE(SavePicture(&dialog, "resonance_dialog.png"));
  QTest::mouseMove(dialog.Chart(), QPoint(2, 2));
  EXPECT_EQ("--", dialog.Chart()->ReadOut());
}
