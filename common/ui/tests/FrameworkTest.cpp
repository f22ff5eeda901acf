// Stacked pages, the card container's scrolling and the cards' keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "CCardContainerDlg.h"
#include "WindowPlacement.h"
#include "TCard.h"

namespace {

// Records the page hooks in the order they run.
class RecordingStack : public CCardContainerDlg {
 public:
  using CCardContainerDlg::CCardContainerDlg;
  std::vector<std::string> log;
  bool refuse = false;
  bool failCreate = false;

 protected:
  void OnPageAdded(unsigned id, QDialog*) override { log.push_back("added " + std::to_string(id)); }
  void OnPageRemoved(unsigned id, QDialog*) override { log.push_back("removed " + std::to_string(id)); }
  bool CanActivatePage(unsigned id, QDialog*) override {
    log.push_back("can " + std::to_string(id));
    return !refuse;
  }
  void OnPageActivated(unsigned id, QDialog*, bool active) override {
    log.push_back((active ? "on " : "off ") + std::to_string(id));
  }
  bool CreatePageWindow(unsigned id, QDialog* page) override {
    return !failCreate && CCardContainerDlg::CreatePageWindow(id, page);
  }
};

class SizedCard : public TCard {
 public:
  SizedCard(int w, int h, int* destroyed = nullptr) : m_destroyed(destroyed) { resize(w, h); }
  ~SizedCard() override {
    if (m_destroyed) ++*m_destroyed;
  }
  void OnSize(int, int w, int h) override { sizes.emplace_back(w, h); }
  std::vector<std::pair<int, int>> sizes;

 private:
  int* m_destroyed;
};

TEST(StackedDialog, AddsActivatesAndSizesAroundTheVisiblePage) {
  QWidget host;
  host.resize(900, 700);
  RecordingStack stack(&host);
  stack.move(30, 30);
  int destroyed = 0;
  auto* first = new SizedCard(300, 200, &destroyed);
  auto* second = new SizedCard(400, 250, &destroyed);
  auto* third = new SizedCard(100, 100, &destroyed);
  ASSERT_EQ(stack.AddPage(6897, first), first);
  EXPECT_EQ(stack.geometry(), QRect(0, 0, 300 + 4, 200 + 4 + 23)) << "the first page shows and sizes the container";
  ASSERT_EQ(stack.AddPage(6233, second), second);
  ASSERT_EQ(stack.AddPage(6209, third), third);
  EXPECT_EQ(stack.ActivePage()->page, first) << "later pages start hidden";
  EXPECT_TRUE(second->isHidden());

  stack.log.clear();
  EXPECT_TRUE(stack.ActivatePageById(6897));
  EXPECT_TRUE(stack.log.empty()) << "the visible page: no hook at all";

  EXPECT_TRUE(stack.ActivatePageById(6233));
  EXPECT_EQ(stack.log, (std::vector<std::string>{"can 6233", "off 6897", "on 6233"}));
  EXPECT_FALSE(first->isEnabled());
  EXPECT_TRUE(first->isHidden());
  EXPECT_TRUE(second->isEnabled());
  EXPECT_EQ(stack.geometry(), QRect(0, 0, 404, 277));

  stack.refuse = true;
  EXPECT_FALSE(stack.ActivatePageByWnd(third));
  EXPECT_EQ(stack.ActivePage()->page, second);
  EXPECT_FALSE(stack.ActivatePageById(1234));
  QWidget stranger;
  EXPECT_FALSE(stack.ActivatePageByWnd(&stranger));

  stack.failCreate = true;
  int lost = 0;
  EXPECT_EQ(stack.AddPage(1, new SizedCard(1, 1, &lost)), nullptr);
  EXPECT_EQ(lost, 1) << "a page whose window fails is deleted";
  EXPECT_EQ(stack.Pages().size(), 3u);

  stack.log.clear();
  stack.DestroyPages();
  EXPECT_EQ(stack.log, (std::vector<std::string>{"removed 6897", "removed 6233", "removed 6209"}));
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(stack.ActivePage(), nullptr);
}

TEST(CardContainer, ScrollRequestsFollowTheTable) {
  using C = CCardContainerDlg;
  C::ScrollState at3;
  at3.pos = 3;
  C::ScrollState at95;
  at95.pos = 95;
  struct Case {
    bool vertical;
    int request;
    C::ScrollState state;
    int thumb;
    bool moves;
    int pos;
    int pixels;
  } cases[] = {
      {true, C::kPageUp, at3, 0, false, 3, 0},  // 3 - 5 is not above the minimum
      {true, C::kLineUp, at3, 0, true, 2, 3},
      {true, C::kLineDown, at3, 0, true, 4, -3},
      {true, C::kPageDown, at3, 0, true, 8, -15},
      {true, C::kLineDown, at95, 0, false, 95, 0},  // 96 + page 10 passes the maximum
      {true, C::kPageDown, {0, 100, 10, 84}, 0, true, 89, -15},
      {true, C::kPageDown, {0, 100, 10, 85}, 0, false, 85, 0},
      {true, C::kThumbTrack, at3, 40, true, 40, -111},
      {true, C::kTop, at3, 0, false, 3, 0},  // ignored vertically
      {true, C::kThumbPosition, at3, 9, false, 3, 0},
      {false, C::kPageUp, at3, 0, false, 3, 0},
      {false, C::kLineUp, at3, 0, true, 2, 10},
      {false, C::kPageDown, at95, 0, true, 100, -50},
      {false, C::kLineDown, {0, 100, 10, 100}, 0, false, 100, 0},
      {false, C::kThumbTrack, at3, 13, true, 13, -100},
      {false, C::kTop, at3, 0, true, 0, 30},
      {false, C::kBottom, at3, 0, true, 100, -970},
      {false, C::kThumbPosition, at3, 9, false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical" : "horizontal") << " request " << c.request
                                    << " at " << c.state.pos);
    C::ScrollStep s = C::ComputeScroll(c.vertical, c.request, c.state, c.thumb);
    EXPECT_EQ(s.moves, c.moves);
    EXPECT_EQ(s.newPos, c.pos);
    EXPECT_EQ(s.pixels, c.pixels);
  }
}

TEST(CardContainer, WheelSendsLineOrPageRequests) {
  using C = CCardContainerDlg;
  struct Case {
    int delta, lines, count, request;
  } cases[] = {
      {120, 3, 3, C::kLineUp},       {-120, 3, 3, C::kLineDown}, {60, 3, 1, C::kLineUp},
      {240, 1, 2, C::kLineUp},       {30, 3, 0, C::kLineUp},     {-120, C::kWheelPageScroll, 1, C::kPageDown},
      {120, C::kWheelPageScroll, 1, C::kPageUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delta " << c.delta << " lines " << c.lines);
    auto [count, request] = C::WheelRequests(c.delta, c.lines);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(request, c.request);
  }

  // One notch down then up on a real container moves the page 9 pixels and back.
  QWidget host;
  host.resize(900, 700);
  CCardContainerDlg container(&host);
  container.SetWheelLines(3);
  auto* card = new SizedCard(300, 200);
  container.AddPage(6897, card);
  const QPoint start = card->pos();
  container.OnMouseWheel(-120);
  EXPECT_EQ(container.VerticalState().pos, 3);
  EXPECT_EQ(card->pos(), start + QPoint(0, -9));
  container.OnMouseWheel(120);
  EXPECT_EQ(card->pos(), start);
  container.OnHScroll(CCardContainerDlg::kLineDown);
  EXPECT_EQ(card->pos(), start + QPoint(-10, 0));
}

TEST(CardContainer, EnterAndEscapeNeverCloseCardsAndSizesReachTheActivePage) {
  QWidget host;
  host.resize(900, 700);
  host.show();
  CCardContainerDlg container(&host);
  auto* card = new SizedCard(300, 200);
  container.AddPage(6897, card);
  container.show();
  card->sizes.clear();
  container.resize(500, 500);
  QApplication::processEvents();
  ASSERT_FALSE(card->sizes.empty());
  EXPECT_EQ(card->sizes.back(), std::make_pair(0, 0)) << "the container posts a size of 0 to its page";

  QTest::keyClick(card, Qt::Key_Escape);
  QTest::keyClick(card, Qt::Key_Return);
  QTest::keyClick(&container, Qt::Key_Escape);
  EXPECT_TRUE(card->isVisible());
  EXPECT_TRUE(container.isVisible());
  EXPECT_EQ(card->result(), 0);
}

// A window centred on its frame moves only as far as the screen's edge
// demands; one larger than the area keeps its top-left corner inside.
TEST(WindowPlacement, CentredOnTheFrameInsideTheArea) {
  const QRect area(0, 0, 1280, 800);
  struct Case {
    QRect on;
    QSize size;
    QPoint want;
  } cases[] = {
      {QRect(0, 0, 1280, 800), QSize(400, 300), QPoint(440, 250)},    // centred
      {QRect(900, 0, 380, 800), QSize(600, 300), QPoint(680, 250)},   // pushed left by the right edge
      {QRect(0, 600, 1280, 200), QSize(400, 500), QPoint(440, 300)},  // pushed up by the bottom
      {QRect(-200, -100, 400, 300), QSize(400, 300), QPoint(0, 0)},   // frame partly off the screen
      {QRect(0, 0, 1280, 800), QSize(1400, 900), QPoint(0, 0)},       // larger than the area
  };
  for (const Case& c : cases)
    EXPECT_EQ(placement::CentredInside(c.on, c.size, area), c.want) << c.on.x() << "," << c.on.y();
}

// A frame asked to be maximised counts as covering the screen's available
// area before the window manager has resized it (a dialog opened at
// start-up centres on the frame as it will be); any other frame counts as
// where it is.
TEST(WindowPlacement, FrameRectIsTheMaximisedFrameBeforeItIsResized) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget frame;
  frame.setGeometry(area.left() + 10, area.top() + 10, 300, 200);
  EXPECT_EQ(placement::FrameRect(&frame), frame.frameGeometry());
  frame.setWindowState(Qt::WindowMaximized);
  ASSERT_EQ(frame.width(), 300) << "a hidden frame keeps its size until shown";
  EXPECT_EQ(placement::FrameRect(&frame), area);

  // A dialog placed for running modally on that frame sits centred on the area.
  QDialog dialog(&frame);
  dialog.resize(200, 100);
  placement::PlaceCentred(&dialog, &frame);
  dialog.show();
  QTest::qWait(50);
  const QPoint offset = dialog.frameGeometry().center() - area.center();
  EXPECT_LE(std::abs(offset.x()), 2);
  EXPECT_LE(std::abs(offset.y()), 2);
}

}  // namespace
