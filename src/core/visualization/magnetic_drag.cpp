// Window dragging with magnetic edges.
#include "visualization/magnetic_drag.h"

#include <cstdlib>

namespace korvo {

bool CheckMagnetic(int32_t A, int32_t S, int32_t L, int32_t B, int32_t S1, int32_t S2, int32_t& MinD,
                   bool& SpansClose) {
    // Differences are taken in int64 so distant coordinates cannot overflow.
    const int64_t edge = int64_t(A) - B;
    if (edge > MagneticDistance || edge < -MagneticDistance)
        return false;
    // My span S..S+L must come within 10 of the other's S1..S2 on either side.
    if (int64_t(S) + L < int64_t(S1) - MagneticDistance || int64_t(S2) + MagneticDistance < S)
        return false;
    const int64_t span = int64_t(S) - S1;
    const bool close = span <= MagneticDistance && span >= -MagneticDistance;
    // Score = squared edge gap plus the squared start offset when the starts are close, else 101.
    // For example, a gap of 3 with starts 4 apart scores 9 + 16 = 25, and the same gap with
    // distant starts scores 9 + 101 = 110.
    const int64_t d = edge * edge + (close ? span * span : 101);
    if (d >= MinD)
        return false;
    MinD = static_cast<int32_t>(d);
    SpansClose = close;
    return true;
}

TVisPoint SnapWindowPosition(const TVisRect& Bounds, TVisPoint P, TVisPoint DragStart, int32_t AreaWidth,
                             int32_t AreaHeight, const std::vector<TVisRect>& Controls) {
    const int32_t w = Bounds.Width(), h = Bounds.Height();
    // The right and bottom limits are applied after left and top, so they prevail when the window
    // is larger than the area.
    auto clamp = [&](int32_t& l, int32_t& t) {
        if (l < 0)
            l = 0;
        if (l + w > AreaWidth)
            l = AreaWidth - w;
        if (t < 0)
            t = 0;
        if (t + h > AreaHeight)
            t = AreaHeight - h;
    };
    // For example, Bounds.Left 100, P.X 30 and DragStart.X 10 give a new left of 120.
    int32_t newLeft = Bounds.Left + P.X - DragStart.X;
    int32_t newTop = Bounds.Top + P.Y - DragStart.Y;
    clamp(newLeft, newTop);

    // 999 exceeds any possible score (at most 100 + 101), so the first qualifying edge always
    // snaps. minD is shared across all edges and controls, so each later snap must be closer.
    int32_t minD = 999;
    int32_t left2 = newLeft, top2 = newTop;
    for (const TVisRect& r : Controls) {
        bool close = false;
        // Four tests per control: my bottom to its top, my left to its right, my top to its bottom
        // and my right to its left. Each snaps one coordinate and aligns the other to the
        // control's start when the starts are close.
        if (CheckMagnetic(newTop + h, newLeft, w, r.Top, r.Left, r.Right, minD, close)) {
            top2 = r.Top - h;
            if (close)
                left2 = r.Left;
        }
        if (CheckMagnetic(newLeft, newTop, h, r.Right, r.Top, r.Bottom, minD, close)) {
            left2 = r.Right;
            if (close)
                top2 = r.Top;
        }
        if (CheckMagnetic(newTop, newLeft, w, r.Bottom, r.Left, r.Right, minD, close)) {
            top2 = r.Bottom;
            if (close)
                left2 = r.Left;
        }
        if (CheckMagnetic(newLeft + w, newTop, h, r.Left, r.Top, r.Bottom, minD, close)) {
            left2 = r.Left - w;
            if (close)
                top2 = r.Top;
        }
    }
    // Clamped again because a snap can move the window past the area's edges.
    clamp(left2, top2);
    return {left2, top2};
}

std::optional<TVisPoint> TWindowDrag::Move(TVisPoint P, const TVisRect& Bounds, int32_t AreaWidth,
                                           int32_t AreaHeight, const std::vector<TVisRect>& Controls) const {
    if (!FDragging)
        return std::nullopt;
    const TVisPoint p = SnapWindowPosition(Bounds, P, FDragStart, AreaWidth, AreaHeight, Controls);
    // An unchanged position yields nothing, so the caller moves the window only when it actually
    // changes.
    if (p.X == Bounds.Left && p.Y == Bounds.Top)
        return std::nullopt;
    return p;
}

} // namespace korvo
