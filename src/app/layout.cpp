/*
 * Computes where the window's parts go for a given size, limits a splitter drag and converts
 * units, keeping no state between calls. ControlSize starts from the splitter's left edge and
 * derives the tree on its left and the caption and pane on its right. SplitterDragLeft yields a
 * left edge in the same twips that ControlSize takes.
 */
#include "app/layout.h"

#include <cmath>

namespace qm {

LayoutResult ControlSize(const LayoutInput& in)
{
    LayoutResult r;
    const int W = in.windowWidth;
    const int H = in.innerHeight;

    const int splitTop = in.toolbarShown ? in.toolbarHeight : 0;
    const int splitHeight = H - splitTop - (in.statusShown ? in.statusHeight : 0);

    const int paneLeft = in.splitLeft + in.splitWidth - 15;
    const int paneWidth = W - paneLeft - 90;
    const int captionLeft = paneLeft + 15;
    const int captionWidth = paneWidth - 60;

    r.split = {in.splitLeft, splitTop, in.splitWidth, splitHeight};
    r.splitValid = splitHeight >= 0;

    r.tree = {0, splitTop, in.splitLeft, splitHeight};
    r.treeValid = in.splitLeft >= 0 && splitHeight >= 0;

    r.caption = {captionLeft, splitTop, captionWidth, in.captionHeight};
    r.captionValid = captionWidth >= 0;

    // With the default heights and H = 6000, splitHeight is 5310, so the pane starts at 750 and is
    // 4950 high.
    const int paneHeight = splitHeight - in.captionHeight - 45;
    r.pane = {paneLeft, splitTop + in.captionHeight + 45, paneWidth, paneHeight};
    r.paneValid = paneWidth >= 0 && paneHeight >= 0;

    r.panel2Width = W - 5500;
    r.panel2Valid = r.panel2Width >= 0;
    return r;
}

int SplitterDragLeft(int barLeft, int pointerInBar, int grabOffset, int windowWidth)
{
    int left = barLeft + pointerInBar - grabOffset;
    if (left < kSplitMin)
        left = kSplitMin;
    // Tested last so that it wins: a window 2500 wide gives 500, although kSplitMin is 1000.
    if (left > windowWidth - kSplitMarginRight)
        left = windowWidth - kSplitMarginRight;
    return left;
}

int twipsToPixels(int twips, double dpi)
{
    // A dpi of zero or less counts as 96, which also avoids dividing by zero.
    const double twipsPerPixel = 1440.0 / (dpi > 0 ? dpi : 96.0);
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

// Rounding makes the round trip inexact: at 96 dpi, 3500 twips give 233 pixels, and those give
// 3495 twips.
int pixelsToTwips(int pixels, double dpi)
{
    const double twipsPerPixel = 1440.0 / (dpi > 0 ? dpi : 96.0);
    return static_cast<int>(std::lround(pixels * twipsPerPixel));
}

} // namespace qm
