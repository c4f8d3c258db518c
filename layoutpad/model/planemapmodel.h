#pragma once
// The plan behind the canvas widget: paper, scale, zoom, styles, the owning shape list, the
// selection and the creation buffer, with the operations that need no window. The widget
// (view/planemap.h) derives from it and supplies the repaint, handle and drawing hooks.
#include <QBuffer>
#include <QImage>
#include <QVariant>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "canvas.h"
#include "cursors.h"
#include "graphics.h"
#include "mapcom.h"
#include "rounding.h"
#include "textshowset.h"
#include "types.h"

namespace streams {
class TMetafile;
}

namespace layoutpad {

class TQMRLine;
class TQmrPicture;
class TQmrText;

// The property dialogs the shapes open. The window installs them (the model has no widgets);
// each returns whether the user confirmed with OK, and an unset one counts as cancelled.
struct TShapeDialogs {
    std::function<bool(TQMRLine&)> EditLine;
    std::function<bool(TPen&, const QString& caption)> EditPen;
    std::function<bool(TPen&, TBrush&, const QString& caption)> EditPenAndBrush;
    std::function<bool(TQmrText&)> EditText;
    std::function<bool(TQmrPicture&)> EditPicture;
};

// The selected shapes (not owning), in selection order, with a notification per add and delete.
class TSelectMapComs {
public:
    using Notify = std::function<void(TQmrMapCom*, bool added)>;
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    TQmrMapCom* operator[](int i) const { return items_[static_cast<size_t>(i)]; }
    const std::vector<TQmrMapCom*>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool Contains(const TQmrMapCom* m) const { return m && m->SelectionRefs > 0; }
    int IndexOf(const TQmrMapCom* m) const;
    void Add(TQmrMapCom* m);
    void Delete(int index);
    bool Remove(TQmrMapCom* m);
    // Deletes from the last to the first, notifying each.
    void Clear();
    uint8_t CommonCapabilities() const;
    TPen* CommonPen() const;
    TBrush* CommonBrush() const;
    TTextShowSet* CommonTextShow() const;
    Notify OnNotify;

private:
    void count(TQmrMapCom* m, int d);
    void notify(TQmrMapCom* m, bool added);
    std::vector<TQmrMapCom*> items_;
    int capCount_[3] = {0, 0, 0};  // selected shapes holding each capability bit
};

enum TMouseState : uint8_t { msIdle = 0, msCreating = 1, msBandSelecting = 2, msMoving = 3, msMethod = 4 };

class TPlaneMapModel {
public:
    TPlaneMapModel();
    virtual ~TPlaneMapModel();
    TPlaneMapModel(const TPlaneMapModel&) = delete;
    TPlaneMapModel& operator=(const TPlaneMapModel&) = delete;

    // Paper (mm, portrait width x height), scale 1 : MapScale, display zoom in percent.
    // Setters compare first; values that would divide by zero or leave no printable area are
    // refused (false).
    int PlanmapSize() const { return planmapSize_; }
    int MapHeight() const { return mapHeight_; }
    int MapWidth() const { return mapWidth_; }
    int Orientation() const { return orientation_; }  // 0 portrait, 1 landscape
    int MapScale() const { return mapScale_; }
    int LeftMargin() const { return leftMargin_; }
    int TopMargin() const { return topMargin_; }
    int RightMargin() const { return rightMargin_; }
    int BottomMargin() const { return bottomMargin_; }
    bool ShowPaper() const { return false; }
    bool ShowGrid() const { return showGrid_; }
    TColor GridColor() const { return gridColor_; }
    int Zoom() const { return zoom_; }
    bool SetPlanmapSize(int v);
    bool SetMapHeight(int v);
    bool SetMapWidth(int v);
    bool SetOrientation(int v);
    bool SetMapScale(int v);
    bool SetLeftMargin(int v);
    bool SetTopMargin(int v);
    bool SetRightMargin(int v);
    bool SetBottomMargin(int v);
    void SetShowGrid(bool v);
    void SetGridColor(TColor v);
    bool SetZoom(int v);
    // Loads paper settings as a file stores them, without setters or Modified; false when
    // they cannot be shown (the canvas keeps its settings then).
    bool LoadPaperSettings(int planmapSize, int mapHeight, int mapWidth, int orientation,
                           int mapScale, int left, int top, int right, int bottom);
    static bool GetPaperSize(int index, int& width, int& height);

    // Canvas size in pixels: the printable area at the current zoom.
    int CanvasWidth() const;
    int CanvasHeight() const;
    // Canvas pixels per map unit (Single).
    float PixelsPerMapUnit() const {
        // Every shape asks it several times a paint: the divisions are done once per change.
        const int ppi = platform::screenPixelsPerInch();
        if (ppi != scaleKey_.ppi || mapScale_ != scaleKey_.mapScale || zoom_ != scaleKey_.zoom) {
            const float p01 = static_cast<float>(ppi / 254.0);
            scaleKey_ = {ppi, mapScale_, zoom_, static_cast<float>(double(p01) / mapScale_ * zoom_ / 100)};
        }
        return scaleKey_.k;
    }
    TPoint ScreenToMap(TPoint P) const;
    TPoint MapToScreen(TPoint M) const {
        const double k = PixelsPerMapUnit();
        return {static_cast<int>(Round(M.X * k + OriginX)), static_cast<int>(Round(M.Y * k + OriginY))};
    }

    // Styles.
    TPen DefaultPen;
    TBrush DefaultBrush;
    TTextShowSet DefaultTextShow;
    TPen* CurrentPen() const { return currentPen_; }
    TBrush* CurrentBrush() const { return currentBrush_; }
    TTextShowSet* CurrentTextShow() const { return currentTextShow_; }

    // Ruler unit, set by every paint (and by UpdateRulerUnit).
    QString ShowUnit;
    int UnitValue = 0;
    float UnitPixel = 0;
    void UpdateRulerUnit();

    // Events.
    std::function<void(const TSelectMapComs&)> onSelectChanged;
    std::function<void(TPen*)> onCurPenChanged;
    std::function<void(TBrush*)> onCurBrushChanged;
    std::function<void(TTextShowSet*)> onCurTextShowChanged;
    std::function<void()> OnAddMapAfter;
    std::function<void(TQmrMapCom*, const QString&)> onMapHint;
    // The open-picture dialog a new picture shape shows: the chosen file, or empty.
    std::function<QString()> ChoosePictureFile;

    // Shapes (owning, drawing order) and selection.
    std::vector<std::unique_ptr<TQmrMapCom>> MapComs;
    TSelectMapComs Selection;
    int MapComCount() const { return static_cast<int>(MapComs.size()); }
    int SelectedCount() const { return Selection.Count(); }
    int IndexOfMapCom(const TQmrMapCom* m) const;
    TQmrMapCom* MapComAt(int i) const { return MapComs[static_cast<size_t>(i)].get(); }

    // The shape factory: kinds are registered by MapID; legend symbols (MapID >= 1000) go
    // through LegendFactory when one is set. The creation buffer is passed as the points.
    using TMapComFactory =
        std::function<std::unique_ptr<TQmrMapCom>(TPlaneMapModel*, std::span<const TPoint>)>;
    void RegisterKind(int mapID, TMapComFactory f);
    bool IsKnownKind(int mapID) const;
    std::function<std::unique_ptr<TQmrMapCom>(TPlaneMapModel*, int mapID, std::span<const TPoint>)>
        LegendFactory;
    std::unique_ptr<TQmrMapCom> CreateMapCom(int mapID);
    TQmrMapCom* AddToQmrMapComs(std::unique_ptr<TQmrMapCom> m);

    void SelectMapCom(TQmrMapCom* m, bool clear);
    // Adds several shapes without clearing; the handles are shown once at the end.
    void SelectMapComs(std::span<TQmrMapCom* const> shapes);
    void ClearSelection();
    void RemoveMapCom(TQmrMapCom* m, bool onlyUnselect);
    void DeleteMapCom(TQmrMapCom* m);
    void MoveSelected(TPoint From, TPoint To);
    // Moves the selection by D map units (drags apply their total snapped displacement).
    void OffsetSelected(TPoint D);
    void ShowGrabHandles(bool show);
    void InvalidateMapCom(TQmrMapCom* m);
    void InvalidateArea(const TRect& r) { InvalidateRect(r); }
    void SetModified() { Modified = true; }

    // Creation: ends the shape being created (kept and selected when valid, else deleted).
    void EndDrawMap();
    // Stops a creation whose shape is about to be removed, without finishing it.
    void AbandonCreation();
    int CreateCount() const { return static_cast<int>(CreatePoints.size()); }

    // Paints the grid and the shapes that touch Clip (canvas pixels).
    void PaintPlan(TCanvas& canvas, const TRect& clip);
    // Hit test from the bottom-most shape up; nullptr when nothing is hit.
    TQmrMapCom* HitMapCom(TPoint P) const;
    // Every shape, in list order, that touches R (normalised pixels).
    std::vector<TQmrMapCom*> MapComsInRect(const TRect& R) const;

    // The plan file (planfile.cpp). Saving throws platform::UserError when the file cannot be
    // written (the old file stays, Modified stays set). Loading reads the whole file into fresh
    // objects first: a refused file (message shown, false returned) leaves the plan as it was.
    void SaveToFile(const QString& FileName);
    bool LoadFromFile(const QString& FileName);
    void SaveToStream(QIODevice& s) const;
    // The copy buffer: a count and that many shape records.
    void CopySelected();
    void CutSelected();
    void PasteCopied();
    bool CanPaste() const { return CopyBuffer != nullptr; }

    // Edit commands (planedit.cpp). The deletes ask first and act only on Yes.
    void DeleteAll();
    void DeleteSelected();
    void SelectAll();
    void InvertSelection();
    // Codes 0-2 pen style/width/colour, 3-4 brush style/colour, 5-12 font name, size, bold,
    // italic, underline, HorzAlign, VertAlign, font colour.
    // Each shape is repainted over its old and its new extent.
    virtual void SetSelectedProperty(int Code, const QVariant& Value);
    // Marks the selected shapes' present extent for repainting (before a style change that
    // may shrink them).
    void InvalidateSelection();
    void EditProperties();
    TShapeDialogs ShapeDialogs;
    // The default-style dialog, opened by EditProperties with nothing selected.
    std::function<void(TPen&, TBrush&, TTextShowSet&)> OnEditPlaneProperty;
    // The printable area at zoom 100 on white; the display zoom is left as it was. A paper
    // whose image would pass kMaxPrintPixels is refused with a message (UserError).
    QImage CreateBitmap();
    static constexpr int64_t kMaxPrintPixels = int64_t(1) << 26;  // 256 MB of image
    // Throws the refusal CreateBitmap would give, before any work.
    void CheckPrintSize() const;
    // The printable area at zoom 100 recorded into the metafile (its bytes are replaced), of
    // the size CreateBitmap has; the display zoom is left as it was.
    void DrawToMetafile(streams::TMetafile& Metafile);
    QSize renderSize() const;  // pixels of the printable area at zoom 100

    // State.
    std::unique_ptr<QBuffer> CopyBuffer;
    TPoint DragStart, DragCurrent;
    int DrawMapID = 0;
    TMouseState MouseState = msIdle;
    bool Modified = false;
    int OriginX = 0, OriginY = 0;
    static constexpr int Version = 1;
    int MethodIndex = -1;
    std::vector<TPoint> CreatePoints;
    TQmrMapCom* CreatingMapCom = nullptr;

    // Draws at once on the visible surface, outside any paint (not-xor feedback of a shape).
    void DrawOnSurface(const std::function<void(TCanvas&)>& draw) { DrawImmediately(draw); }

protected:
    // Hooks for the widget; the headless model does nothing.
    virtual void InvalidateRect(const TRect&) {}
    virtual void InvalidateAll() {}
    virtual void CanvasResized() {}
    virtual std::unique_ptr<THandleSet> CreateHandleSet(TQmrMapCom*) { return nullptr; }
    // Draws at once on the visible surface (not-xor feedback), outside any paint.
    virtual void DrawImmediately(const std::function<void(TCanvas&)>&) {}
    virtual bool TearingDown() const { return false; }
    void DoSelectChanged();
    void DoCurPenChanged(TPen* p);
    void DoCurBrushChanged(TBrush* b);
    void DoCurTextShowChanged(TTextShowSet* t);
    virtual void DoAddMapAfter();  // a creation ended
    void ViewChangedAll();
    // Tear-down: frees the selection and the shapes while the derived widget still exists.
    void FreeAllShapes();

private:
    void SelectionChanged(TQmrMapCom* item, bool added);
    // An empty shape of a kind, for a record about to be read; nullptr for an unknown kind.
    std::unique_ptr<TQmrMapCom> CreateEmptyMapCom(int mapID);
    // Reads a count and that many records; false at anything damaged.
    bool ReadShapeRecords(QIODevice& s, std::vector<std::unique_ptr<TQmrMapCom>>& out);
    bool ConfirmDelete(const QString& question);
    bool printableOk(int w, int h, int orientation, int l, int t, int r, int b) const;
    std::map<int, TMapComFactory> kinds_;
    bool batchSelecting_ = false;
    int planmapSize_ = 4;
    int mapHeight_ = 297;
    int mapWidth_ = 210;
    int orientation_ = 1;
    int mapScale_ = 100;
    int leftMargin_ = 15, topMargin_ = 15, rightMargin_ = 15, bottomMargin_ = 15;
    bool showGrid_ = true;
    TColor gridColor_ = clBtnFace;
    int zoom_ = 100;
    // PixelsPerMapUnit and what it was worked out from.
    mutable struct {
        int ppi, mapScale, zoom;
        float k;
    } scaleKey_{0, 0, 0, 0};
    TPen* currentPen_;
    TBrush* currentBrush_;
    TTextShowSet* currentTextShow_;
};

// Registers every shape kind built so far (shapekinds.cpp).
void RegisterBuiltInKinds(TPlaneMapModel& map);

}  // namespace layoutpad
