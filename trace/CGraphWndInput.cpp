#include "CGraphWnd.h"

#include "SuiteFonts.h"

#include "CCurve.h"
#include "TraceMessageEvent.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "GraphWndHelpers.h"

using namespace graphwnd;

// -------------------------------------------------------------------- cursors

void CGraphWnd::ShowCursor(int show)
{
    if (!m_cursorDlg.IsCreated())
        return;
    if (show != 0) {
        m_cursorShown = 1;
        const QPoint bottomLeft = mapToGlobal(QPoint(0, height()));
        m_cursorDlg.move(bottomLeft.x() + (width() - m_cursorDlg.frameGeometry().width()) / 2, bottomLeft.y());
        m_cursorDlg.show();
    } else {
        m_cursorShown = 0;
        m_cursorDlg.hide();
    }
    update();
}

void CGraphWnd::OnCursorDlgNotify(int code)
{
    switch (code) {
    case 1:
        ShowCursor(0);
        PostOwner(TraceMessageEvent::kCursorDlgClosed);
        break;
    case 2: m_cursorKind = 2; break;
    case 3: m_cursorKind = 3; break;
    case 4: m_cursorLock = 1; break;
    case 5: m_cursorLock = 0; break;
    default: break;
    }
    update();
}

int CGraphWnd::FindGrip(const QPoint& p)
{
    const int xA = m_leftMargin + m_offsetA;
    const int xB = W() - m_rightMargin - m_offsetB;
    const int r = W() - m_rightMargin;
    const int yU = m_topMargin + m_offsetUpper;
    const int yL = H() - kBottomMargin - m_offsetLower;
    const bool inTop = p.y() >= m_topMargin && p.y() < m_topMargin + 18;
    int action = 0;
    if (p.x() >= xA - 6 && p.x() < xA + 6 && inTop)
        action = 1;
    else if (p.x() >= xB - 6 && p.x() < xB + 6 && inTop)
        action = 2;
    else if (p.x() >= r - 12 && p.x() < r && p.y() >= yL - 9 && p.y() < yL + 9)
        action = 3;
    else if (p.x() >= r - 12 && p.x() < r && p.y() >= yU - 9 && p.y() < yU + 9)
        action = 4;
    if (m_cursorLock) {
        if (action == 1 || action == 2)
            m_lockedDx = xB - xA;
        else if (action == 3 || action == 4)
            m_lockedDy = yL - yU;
    }
    return action;
}

void CGraphWnd::DragCursor(const QPoint& p)
{
    const int pw = PlotW();
    const int ph = PlotH();
    auto inW = [&](int v) { return v >= 0 && v <= pw; };
    auto inH = [&](int v) { return v >= 0 && v <= ph; };
    bool changed = false;
    switch (m_mouseAction) {
    case 1: {
        const int a = p.x() - m_leftMargin;
        if (!m_cursorLock) {
            if (inW(a)) {
                m_offsetA = a;
                changed = true;
            }
        } else {
            const int b = W() - m_rightMargin - (p.x() + m_lockedDx);
            if (inW(a) && inW(b)) {
                m_offsetA = a;
                m_offsetB = b;
                changed = true;
            }
        }
        break;
    }
    case 2: {
        const int b = W() - m_rightMargin - p.x();
        if (!m_cursorLock) {
            if (inW(b)) {
                m_offsetB = b;
                changed = true;
            }
        } else {
            const int a = p.x() - m_lockedDx - m_leftMargin;
            if (inW(a) && inW(b)) {
                m_offsetA = a;
                m_offsetB = b;
                changed = true;
            }
        }
        break;
    }
    case 4: {
        const int up = p.y() - m_topMargin;
        if (!m_cursorLock) {
            if (inH(up)) {
                m_offsetUpper = up;
                changed = true;
            }
        } else {
            const int lo = H() - p.y() - m_lockedDy - kBottomMargin;
            if (inH(up) && inH(lo)) {
                m_offsetUpper = up;
                m_offsetLower = lo;
                changed = true;
            }
        }
        break;
    }
    case 3: {
        const int lo = H() - p.y() - kBottomMargin;
        if (!m_cursorLock) {
            if (inH(lo)) {
                m_offsetLower = lo;
                changed = true;
            }
        } else {
            const int up = p.y() - m_lockedDy - m_topMargin;
            if (inH(up) && inH(lo)) {
                m_offsetUpper = up;
                m_offsetLower = lo;
                changed = true;
            }
        }
        break;
    }
    default: break;
    }
    if (changed)
        update();
}

// ---------------------------------------------------------------------- mouse

void CGraphWnd::CancelDrag()
{
    m_mouseAction = 0;
    m_buttonDown = 0;
    m_selected = -1;
}

void CGraphWnd::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
        if (m_dataLen == 0 || !InPlot(p))
            return;
        m_xStart = m_homeStart;
        m_xEnd = m_homeEnd;
        m_zoomed = 0;
        for (ICurveBase* c : m_curves) {
            if (c == nullptr)
                return;
            c->ResetYRange();
        }
        SetScrollRange();
        UpdateScrollPos();
        update();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;

    setFocus(Qt::MouseFocusReason);
    const bool allowed = (m_dragZoom || m_fft) ? InDrawing(p) : InPlot(p);
    if (!allowed) {
        CancelDrag();
        return;
    }
    const int grip = FindGrip(p);
    m_mouseAction = grip != 0 ? grip : 5;
    if (m_mouseAction == 5 && m_dataLen == 0)
        return;
    m_dragStart = p;
    m_lastMouse = p;
    m_buttonDown = 1;
    const int first = NearestSample(m_xStart);
    const int last = NearestSample(m_xEnd);
    const bool ctrl = m_ctrlHeld || (e->modifiers() & Qt::ControlModifier);
    for (std::size_t i = 0; i < m_curves.size(); ++i) {
        ICurveBase* c = m_curves[i];
        if (c == nullptr)
            return;
        if (c->HitTest(first, last, &p)) {
            m_selected = int(i);
            if (ctrl)
                c->SetStyle(!c->GetStyle());
            break;
        }
    }
    update();
}

void CGraphWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    m_lastMouse = p;
    if (!m_buttonDown) {
        if (m_showTip && m_dataLen > 0)
            update();
        return;
    }
    const bool rectMode = m_dragZoom || m_fft;
    const bool outside = rectMode ? !(p.x() >= 10 && p.x() < W() - 10 && p.y() >= 10 && p.y() < H() - 10) : !InPlot(p);
    if (outside) {
        CancelDrag();
        update();
        return;
    }
    if (m_mouseAction == 5) {
        if (m_moveType != 0 && m_dataLen > 0) {
            PanBy(m_dragStart, p);
            m_dragStart = p;
        }
        if (rectMode && m_dragStart.x() < p.x() && m_dragStart.y() < p.y())
            update();
    } else if (m_mouseAction >= 1 && m_mouseAction <= 4) {
        DragCursor(p);
    }
}

void CGraphWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    if (m_dataLen == 0 && m_mouseAction == 5)
        return;
    if (m_mouseAction == 5 && m_buttonDown && m_dragZoom)
        RectZoom(m_dragStart, p);
    CancelDrag();
    update();
}

void CGraphWnd::RectZoom(const QPoint& p1, const QPoint& p2)
{
    if (!InPlot(p1) && !InPlot(p2))
        return;
    const int cx1 = std::max(p1.x(), m_leftMargin);
    const int cy1 = std::max(p1.y(), m_topMargin);
    const int cx2 = std::min(p2.x(), W() - m_rightMargin);
    const int cy2 = std::min(p2.y(), H() - kBottomMargin);
    if (!(cx1 < cx2 && cy1 < cy2 && cx2 - cx1 >= 20 && cy2 - cy1 >= 20))
        return;

    const double u = (double(m_xEnd) - double(m_xStart)) / double(PlotW());
    const double newStart = double(m_xStart) + (p1.x() - m_leftMargin) * u;
    double newEnd = double(m_xStart) + (p2.x() - m_leftMargin) * u;
    if (std::trunc((newEnd - newStart) / double(m_interval)) < 5)
        newEnd = newStart + 5.0 * double(m_interval);
    m_xStart = float(newStart);
    m_xEnd = float(newEnd);
    m_zoomed = 1;
    if (m_scrollBar != nullptr)
        m_scrollBar->setEnabled(false);

    const int ph = PlotH();
    for (int i = 0; i < GetCurveCount() - m_cmpCount; ++i) {
        ICurveBase* c = m_curves[std::size_t(i)];
        if (c == nullptr)
            continue;
        const YRangePair r = c->GetYRange();
        const float v = (r.max - r.min) / float(ph);
        const float newMax = r.max - v * float(p1.y() - m_topMargin);
        float newMin = r.max - v * float(p2.y() - m_topMargin);
        if (newMax - newMin < 0.099975f)
            newMin = newMax - 0.099975f;
        c->SetYRange(newMax, newMin);
    }
    PostOwner(TraceMessageEvent::kYRangeChanged);
}

void CGraphWnd::PanBy(const QPoint& s, const QPoint& p)
{
    if (m_selected >= 0 && IsCompare(m_selected))
        return;
    if (m_moveType == 1 || m_moveType == 3) {
        const float d = float(s.x() - p.x()) * (m_xEnd - m_xStart) / float(PlotW());
        m_xStart += d;
        m_xEnd += d;
        if (!m_zoomed) {
            m_homeStart = m_xStart;
            m_homeEnd = m_xEnd;
        }
        update();
    }
    if (m_moveType == 2 || m_moveType == 3) {
        if (m_selected >= 0) {
            OffsetY(p.y() - s.y(), m_selected);
        } else {
            for (int i = 0; i < GetCurveCount(); ++i)
                OffsetY(p.y() - s.y(), i);
        }
        PostOwner(TraceMessageEvent::kYRangeChanged);
    }
    UpdateScrollPos();
}

// -------------------------------------------------------------------- keyboard

void CGraphWnd::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        e->accept();
        return;
    case Qt::Key_Control:
        m_ctrlHeld = 1;
        e->accept();
        return;
    default:
        CGraphBase::keyPressEvent(e);
    }
}

void CGraphWnd::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Control) {
        m_ctrlHeld = 0;
        e->accept();
        return;
    }
    CGraphBase::keyReleaseEvent(e);
}

