#pragma once
// Drawing a network on the time scale: works as solid, dotted and wavy lines with arrowheads,
// gaps and bridges and their captions, nodes as numbered circles with a flag on the end node.
// It draws through a canvas only, so the screen, printed pages and previews share it. The
// input is a flat picture of the network (nodes by index), taken from the model whenever it
// changed; nothing else is kept between paints.
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "graphics.h"
#include "netgeometry.h"
#include "timescale.h"

struct TNetDrawNode {
    int lane = 0;        // NodeY
    float early = 0;     // ET
    float late = 0;      // LT
    int number = 1;
    bool selected = false;
};

struct TNetDrawWork {
    int prior = -1;  // node index of the start node
    int next = -1;   // node index of the end node; -1 when there is none
    float duration = 0, overlap = 0, lag = 0;  // D, P, S
    int offset = 0;
    bool horizontalLine = true;
    bool selected = false;
    bool key = false;
    QString caption;
    const TFont* font = nullptr;  // own font, or null for the works' font
    bool dummy() const { return duration == 0; }
};

// Styles of the node and work collections.
struct TNetDrawStyle {
    int radii = 10;
    TFont nodeFont;
    int arrowHeight = 5, arrowWidth = 10, lineOffset = 4, capInterval = 5;
    int lineWidth = 1;
    TColor lineColor = 0xFF0000;
    int keyLineWidth = 3;
    TColor keyLineColor = 255;
    TFont workFont;
    TNetDrawStyle();  // the collections' constructor fonts
};

struct TNetDrawing {
    std::vector<TNetDrawNode> nodes;  // node order: the last node is the end node
    std::vector<TNetDrawWork> works;  // collection order
    TNetDrawStyle style;
};

constexpr TColor kSelectedColor = 0xFFFF00;

// A time in the shortest decimal text that reads back to the same single-precision value
// ("5", "2.5", "2.3").
QString ShortestRealText(float v);

class TNetworkPainter {
public:
    TNetworkPainter(const TNetDrawing& net, const TTimeScale& scale);

    TPoint NodePoint(int node) const;  // (0, 0) for -1
    TWorkShape Shape(int work) const;
    TPointList WorkPolyline(int work) const;
    TPointList TrimmedPolyline(int work) const;
    // Bounding box of the trimmed polyline; (-1, -1, -1, -1) without an end node.
    TRect GetWorkRect(int work) const;
    TColor WorkLineColor(int work) const;
    int WorkLineWidth(int work) const;

    // ownCanvas: the control's own canvas, where selection shows in cyan.
    void DrawWork(TCanvas& canvas, int work, TPoint origin, bool ownCanvas);
    void DrawWorkCaption(TCanvas& canvas, int work, const TRect& captionLine);
    void DrawNode(TCanvas& canvas, int node, TPoint origin, bool ownCanvas);
    // Key works first, so later works are cut where they cross earlier ones. With a visible
    // rectangle (canvas pixels), works far from it are left out: they cannot show there, and
    // no work that shows can cross them.
    void DrawWorks(TCanvas& canvas, TPoint origin, bool ownCanvas, const TRect* visible = nullptr);
    void DrawNodes(TCanvas& canvas, TPoint origin, bool ownCanvas, const TRect* visible = nullptr);

    // The time text below a work: "5", "2.5", "5(2)"; a dummy shows its lag alone.
    static QString TimeText(const TNetDrawWork& w);

private:
    const TNetDrawing& net_;
    const TTimeScale& scale_;
    std::vector<TPoint> nodePoints_;
    // Per drawn work of the current pass, in drawing order: its trimmed box and its solid
    // pieces as others see them (crossing mode), computed once.
    std::vector<TRect> boxes_;
    std::vector<TPointList> crossingSolids_;
    std::vector<int> drawnList_;
    // Drawn works by grid cell of their boxes, so a work meets only its neighbours.
    std::unordered_map<int64_t, std::vector<int>> grid_;
    std::vector<int> seen_;
    std::vector<int> order_;  // per work: position in the drawing order
    // Scratch of one work's drawing, kept for the next work.
    TPointList line_, trimmed_;
    TWorkPieces pieces_, crossing_;
    std::vector<int> near_;
    std::vector<const TPointList*> others_;
    int stamp_ = 0;
    void addToGrid(int work);
    void candidates(const TRect& box, std::vector<int>& out);
    // Text sizes that depend only on the font, measured once per font.
    struct FontSizes {
        TFont font;
        int wideChar = 0;   // width of "国"
        int digitHeight = 0;  // height of "8"
        bool valid = false;
    };
    FontSizes captionSizes_, nodeSizes_;
    const FontSizes& sizesFor(TCanvas& canvas, FontSizes& cache);
};
