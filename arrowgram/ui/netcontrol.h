#pragma once
// The network editing control: owns one network document, paints it through its backing image
// (rulers, works, nodes), and turns mouse gestures into edits. The gesture state machine runs
// on explicit draw states; the edits end in NetworkChanged, the full recomputation.
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "canvas.h"
#include "network.h"
#include "drawtool.h"

class TFrmHint;
class TNetworkControl;

enum TNetDrawState : uint8_t {
    nsSimpleWork, nsComplexWork, nsMove, nsDelete, nsView, nsSelect, nsEditTime, nsDecompose,
    nsEditPriorNode, nsEditNextNode, nsGlide, nsCommute
};
constexpr int kDrawStateCount = 12;
// The status-bar name of a draw state.
QString DrawStateName(TNetDrawState s);

// The small blue drag handle on a selected work's start node, end node or bend. It is dragged
// inside the control; the control acts when it is let go.
class TLankPanel : public QWidget {
public:
    enum Kind { StartHandle, EndHandle, BendHandle };
    TLankPanel(Kind kind, TNetworkControl* owner);
    Kind HandleKind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Kind kind_;
    TNetworkControl* owner_;
    bool dragging_ = false;
    QPoint grabOffset_;  // press point inside the panel
    QPoint startCorner_;
};

class TNetworkControl : public QWidget, public TNetworkHost {
public:
    explicit TNetworkControl(std::unique_ptr<TQMRNetwork> network, QWidget* parent = nullptr);
    ~TNetworkControl() override;

    TQMRNetwork& Network() { return *net_; }
    const TQMRNetwork& Network() const { return *net_; }

    // The hint popup the gestures show; not owned (the program creates one at start).
    void SetHintForm(TFrmHint* hint) { hint_ = hint; }

    TNetDrawState DrawState() const { return drawState_; }
    void SetDrawState(TNetDrawState s);
    void ResetEditing();
    bool Editing() const { return editing_; }
    void SetEditing(bool b);
    void CancelEditing();
    // The recomputation after every edit; work may be null.
    void NetworkChanged(TWorkItem* work);

    // Gesture state, read by the main window and tests.
    uint8_t MouseMode() const { return mouseMode_; }
    const TPointList& RubberPoints() const { return rubberPoints_; }
    uint8_t BendStyle() const { return bendStyle_; }
    TNodeItem* StartNode() const { return startNode_; }
    float RubberTime() const { return rubberTime_; }
    int NewWorkOffset() const { return newWorkOffset_; }
    TWorkItem* EditWork() const { return editWork_; }
    TLankPanel* Handle(TLankPanel::Kind k) const { return handles_[k]; }

    // Geometry (client points unless said otherwise).
    TPoint GetOrigin() const { return origin_; }
    TPoint NodePoint(const TNodeItem* node) const;  // drawing coordinates
    int YToLane(int y) const;
    int LaneToY(int lane) const;  // drawing coordinates
    TNodeItem* NodeAt(int x, int y) const;
    TWorkItem* WorkAt(int x, int y) const;
    int SnapX(int x) const;  // result in drawing coordinates
    int SnapY(int y) const;
    float RubberTimeAt(int x) const;  // x in drawing coordinates
    float ZoneOffsetAt(int x) const;
    TRect WorkRect(const TWorkItem* work) const;  // drawing coordinates

    // The edits the gestures end in.
    void AddWork(TPoint end);  // drawing coordinates
    void DeleteWork(TWorkItem* work);
    void DecomposeWork(TWorkItem* work, TPoint point);
    void ResizeWork(TWorkItem* work, TPoint press, float d0, TPoint current);
    void MoveSelectionRows(TPoint press, TPoint release);
    void MoveSelectedNode(TPoint press, TPoint release);
    void PlaceHandles(const TPointList& points, const TWorkItem* work);
    void HandleDropped(TLankPanel* handle, QPoint oldCorner);

    // TNetworkHost
    void Invalidate() override;
    void NodeChanged(TNodeItem*) override { Invalidate(); }
    void WorkChanged(TWorkItem*) override { Invalidate(); }
    void ClearHandles() override;

    // Events.
    std::function<void(TNetworkControl*, TWorkItem*)> OnWorkChanged;
    std::function<void(TNetworkControl*)> OnDrawStateChanged;
    std::function<void(TNetworkControl*)> OnNetMouseMove;
    // The project/work/node dialog of the view state; nothing happens while it is unset.
    std::function<void(TWorkItem*, TNodeItem*)> ShowEditor;
    // The flow-line parameters of the glide state: true with layers and matrix when confirmed.
    std::function<bool(int& layers, std::vector<QStringList>& matrix)> AskGlideParameters;

    // The current picture (rendered first when out of date), for screenshots and pixel tests.
    const QImage& Picture();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    struct Snapshot;  // flat drawing + time scale + painter of the current model
    std::unique_ptr<Snapshot> snapshot() const;
    void ensureRendered();
    void measureOrigin();
    void drawRubberLine();  // not-xor: drawing it twice erases it
    void capture();
    void releaseCapture();
    void refuseEdit(const QString& message);
    void showHint(QPoint client);
    void updateHint(float start, float duration, const TNodeItem* node);
    void closeHint();
    void placeSelectedHandles(const Snapshot& p);
    bool linksAcyclic(const std::vector<std::pair<TWorkItem*, std::pair<int, int>>>& changes,
                      const TWorkItem* removed) const;

    std::unique_ptr<TQMRNetwork> net_;
    TBackingImage backing_;
    bool dirty_ = true;
    TPoint origin_{0, 0};
    TFrmHint* hint_ = nullptr;

    TNetDrawState drawState_ = nsSimpleWork;
    bool editing_ = false;
    uint8_t mouseMode_ = 0;
    TPointList rubberPoints_;
    bool rubberShown_ = false;  // the rubber line is on the backing image
    uint8_t bendStyle_ = 0;
    TNodeItem* startNode_ = nullptr;
    float rubberTime_ = 0;
    int newWorkOffset_ = 0;
    QPoint downPoint_;
    TWorkItem* editWork_ = nullptr;
    float editWorkTime_ = 0;
    bool skipNextPress_ = false;
    bool captured_ = false;
    TLankPanel* handles_[3] = {nullptr, nullptr, nullptr};
};
