#include "CurveLayer.h"

#include "CCurve.h"

#include <cstring>

bool CCurveLayer::LookOf(ICurveBase* curve, Look& look)
{
    const auto* own = dynamic_cast<const CCurve*>(curve);
    if (own == nullptr)
        return false;
    const YRangePair r = curve->GetYRange();
    look = Look{own->GetSerial(),     own->GetDataVersion(), curve->GetColor(), curve->IsShow(),
                curve->GetLineWidth(), curve->GetDrawType(),  r.max,             r.min,
                curve->GetName()};
    return true;
}

namespace {
void CopyArea(const QImage& from, const QRect& fromArea, QImage& to, const QPoint& toTopLeft)
{
    const qsizetype bytes = qsizetype(fromArea.width()) * 4;
    for (int row = 0; row < fromArea.height(); ++row)
        std::memcpy(to.scanLine(toTopLeft.y() + row) + qsizetype(toTopLeft.x()) * 4,
                    from.constScanLine(fromArea.top() + row) + qsizetype(fromArea.left()) * 4, std::size_t(bytes));
}
}  // namespace

std::size_t CCurveLayer::Restore(QImage& frame, const CurveLayerView& view, const std::vector<ICurveBase*>& curves,
                                 int* drawnCount) const
{
    if (m_looks.empty() || m_looks.size() > curves.size() || view.clip.isEmpty() || !(view == m_view)
        || m_image.size() != view.clip.size() || frame.format() != m_image.format()
        || !frame.rect().contains(view.clip))
        return 0;
    Look now;
    for (std::size_t i = 0; i < m_looks.size(); ++i) {
        if (curves[i] == nullptr || !LookOf(curves[i], now) || !(now == m_looks[i]))
            return 0;
    }
    CopyArea(m_image, m_image.rect(), frame, view.clip.topLeft());
    if (drawnCount != nullptr)
        *drawnCount = m_drawnCount;
    return m_looks.size();
}

void CCurveLayer::Keep(const QImage& frame, const CurveLayerView& view, const std::vector<ICurveBase*>& curves,
                       std::size_t n, int drawnCount)
{
    Drop();
    if (n == 0 || n > curves.size() || view.clip.isEmpty() || !frame.rect().contains(view.clip))
        return;
    std::vector<Look> looks(n);
    for (std::size_t i = 0; i < n; ++i)
        if (curves[i] == nullptr || !LookOf(curves[i], looks[i]))
            return;
    if (m_image.size() != view.clip.size() || m_image.format() != frame.format())
        m_image = QImage(view.clip.size(), frame.format());
    CopyArea(frame, view.clip, m_image, QPoint(0, 0));
    m_view = view;
    m_looks = std::move(looks);
    m_drawnCount = drawnCount;
}

void CCurveLayer::Drop()
{
    m_looks.clear();
}

void CCurveLayer::Release()
{
    Drop();
    m_image = QImage();
}
