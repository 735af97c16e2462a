// The main window's geometry as plain arithmetic in twips (1440 to the inch): where the tree, the
// splitter bar, the caption label and the text pane go for a window size, the splitter's limits,
// and the conversion between twips and pixels. No widgets here, so the rules can be tested alone.
#pragma once

namespace qm {

inline constexpr int kMinWindowWidth = 3500;   // twips
inline constexpr int kSplitMin = 1000;         // splitter's leftmost position
inline constexpr int kSplitMarginRight = 2000; // splitter's distance kept from the right edge

struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipsRect&) const = default;
};

struct LayoutInput {
    int windowWidth = 0;    // W: the window's outer width
    int innerHeight = 0;    // H: the height of its inner area (below the menu bar)
    int splitLeft = 2700;
    int splitWidth = 50;
    int captionHeight = 315;
    int toolbarHeight = 390;
    int statusHeight = 300;
    bool toolbarShown = true;
    bool statusShown = true;
};

// The result of ControlSize. A part whose computed size is negative keeps its old place: its
// `valid` flag is false and the caller leaves it as it was, while the other parts still move.
struct LayoutResult {
    TwipsRect tree, split, caption, pane;
    bool treeValid = true, splitValid = true, captionValid = true, paneValid = true;
    int panel2Width = 0;
    bool panel2Valid = true;
};

LayoutResult ControlSize(const LayoutInput& in);

// The splitter's new left edge for a drag: the bar's left plus the pointer's position in the bar
// minus the grab offset, kept within [1000, W - 2000] (the right limit wins when both apply).
int SplitterDragLeft(int barLeft, int pointerInBar, int grabOffset, int windowWidth);

// 15 twips to a pixel at 96 dpi, scaled by the screen's logical dpi.
int twipsToPixels(int twips, double dpi);
int pixelsToTwips(int pixels, double dpi);

} // namespace qm
