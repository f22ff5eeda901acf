// The drawn picture of the first curves of a trace window over the plot
// area's background and grid, kept so that a repaint draws only the curves
// after them: an overlay of many older runs under a newest one repaints at
// the cost of the newest. The picture is
// reused only while the view and every curve it holds look exactly as when
// it was taken, so it never shows anything a full repaint would not.
#pragma once

#include "ICurveBase.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

// Everything outside the curves that decides where and how they are drawn.
struct CurveLayerView
{
    QRect clip;
    int topMargin = 0;
    int leftMargin = 0;
    int first = 0;
    int last = 0;
    int start = 0;
    int step = 1;
    int showMark = 0;
    int showPoint = 0;
    bool envelope = true;
    int trigIndex = -1;
    int trigX = 0;
    COLORREF gridColor = 0;
    std::vector<int> xs;  // the x of every drawn sample index

    bool operator==(const CurveLayerView&) const = default;
};

class CCurveLayer
{
public:
    // Copies the kept picture into the frame and returns how many leading
    // curves it holds, or 0 when it does not fit this view and these curves.
    // drawnCount receives the drawn-sample count the curves had.
    std::size_t Restore(QImage& frame, const CurveLayerView& view, const std::vector<ICurveBase*>& curves,
                        int* drawnCount) const;
    // Keeps the clip area of the frame as the picture of the first n curves.
    void Keep(const QImage& frame, const CurveLayerView& view, const std::vector<ICurveBase*>& curves,
              std::size_t n, int drawnCount);
    void Drop();
    // Drops the picture and frees its memory.
    void Release();
    std::size_t Held() const { return m_looks.size(); }

private:
    struct Look
    {
        std::uint64_t serial = 0;
        std::uint64_t version = 0;
        COLORREF color = 0;
        int show = 0;
        int lineWidth = 0;
        int drawType = 0;
        float max = 0.0f;
        float min = 0.0f;
        QString name;

        bool operator==(const Look&) const = default;
    };
    // False for a curve whose sample changes cannot be followed.
    static bool LookOf(ICurveBase* curve, Look& look);

    QImage m_image;
    CurveLayerView m_view;
    std::vector<Look> m_looks;
    int m_drawnCount = 0;
};
