#include "StandInPlacement.h"

#include <algorithm>
#include <tuple>

namespace estopreach {
namespace {

bool ClearOf(const QRect& place, const std::vector<QRect>& rects) {
  return std::none_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.intersects(place); });
}

}  // namespace

QRect VisiblePart(const QRect& control, const QPoint& centre, const std::vector<QRect>& over) {
  std::vector<QRect> cutting;
  for (const QRect& r : over) {
    if (!r.intersects(control)) continue;
    if (r.contains(centre)) return {};
    cutting.push_back(r);
  }
  if (cutting.empty()) return control;
  // The largest rectangle clear of them that holds the centre: each of its
  // edges is the control's own or one of theirs, and they are few.
  std::vector<int> lefts{control.left()}, rights{control.right()}, tops{control.top()}, bottoms{control.bottom()};
  for (const QRect& r : cutting) {
    if (r.right() < centre.x()) lefts.push_back(r.right() + 1);
    if (r.left() > centre.x()) rights.push_back(r.left() - 1);
    if (r.bottom() < centre.y()) tops.push_back(r.bottom() + 1);
    if (r.top() > centre.y()) bottoms.push_back(r.top() - 1);
  }
  QRect best;
  for (int l : lefts)
    for (int r : rights)
      for (int t : tops)
        for (int b : bottoms) {
          const QRect part(QPoint(l, t), QPoint(r, b));
          if (!part.contains(centre) || !ClearOf(part, cutting)) continue;
          if (best.isNull() || part.width() * part.height() > best.width() * best.height()) best = part;
        }
  return best;
}

QRect Beside(const QRect& dialog, const QRect& control, const std::vector<QRect>& screens,
             const std::vector<QRect>& hard, const std::vector<QRect>& soft) {
  constexpr int kGap = 4;
  const QSize size = control.size();
  const auto along = [](int at, int low, int high) { return std::clamp(at, low, std::max(low, high)); };
  // Along a side of the dialog, as near the control as that side reaches.
  const int alongX = along(control.x(), dialog.left(), dialog.right() + 1 - size.width());
  const int alongY = along(control.y(), dialog.top(), dialog.bottom() + 1 - size.height());
  // A place with room is found pushed up and left against an edge: the
  // screen's, or one of the rectangles to keep clear of. Those, and the
  // places along each side nearest the control, are all that are tried.
  std::vector<int> xs{alongX, dialog.left(), dialog.right() + 1 - size.width(), control.x()};
  std::vector<int> ys{alongY, dialog.top(), dialog.bottom() + 1 - size.height(), control.y()};
  for (const QRect& screen : screens) {
    xs.insert(xs.end(), {screen.left(), screen.right() + 1 - size.width()});
    ys.insert(ys.end(), {screen.top(), screen.bottom() + 1 - size.height()});
  }
  const auto edgesOf = [&](const QRect& r) {
    xs.push_back(r.left() - kGap - size.width());
    xs.push_back(r.right() + 1 + kGap);
    ys.push_back(r.top() - kGap - size.height());
    ys.push_back(r.bottom() + 1 + kGap);
  };
  edgesOf(dialog);
  for (const QRect& r : hard) edgesOf(r);
  for (const QRect& r : soft) edgesOf(r);
  // Beside the dialog: touching the band of one of its sides.
  const QRect across = dialog.adjusted(-kGap - 1, 0, kGap + 1, 0);
  const QRect upDown = dialog.adjusted(0, -kGap - 1, 0, kGap + 1);
  QRect best;
  std::tuple<bool, bool, int> bestRank;
  for (int x : xs)
    for (int y : ys) {
      const QRect place(QPoint(x, y), size);
      const bool onAScreen = std::any_of(screens.begin(), screens.end(), [&](const QRect& s) { return s.contains(place); });
      if (!onAScreen || place.intersects(dialog) || !ClearOf(place, hard)) continue;
      // Over one of the program's windows only where nothing else has room;
      // beside the dialog before anywhere else; then the nearest.
      const std::tuple<bool, bool, int> rank{!ClearOf(place, soft), !place.intersects(across) && !place.intersects(upDown),
                                             (place.center() - control.center()).manhattanLength()};
      if (best.isNull() || rank < bestRank) {
        best = place;
        bestRank = rank;
      }
    }
  return best;
}

}  // namespace estopreach
