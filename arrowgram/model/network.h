#pragma once
// The network document: nodes and works, their change notices, and the schedule engine.
//
// How model and view split. In the original the whole chain is one custom control
// (TQMRNetworkAddNodeWork <- TQMRNetworkAddDraw <- TQMRNetwork). Here the chain is a plain,
// headless class hierarchy that holds every stored property, the collections, the reaction
// table and the schedule engine; it never paints. A widget in arrowgram/view owns one
// TQMRNetwork (std::unique_ptr) and installs itself as its TNetworkHost: the model calls the
// host where the control would repaint itself, redraw one item, hide its handles or rebuild
// its pixel stretch zones. Without a host (tests, file conversion) those calls do nothing.
// Control placement (Left/Top/Width/Height, Cursor, Hint ...) is kept here only because the
// network file stores it; the view copies it to and from its widget.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics.h"

class TNodes;
class TWorks;
class TNodeItem;
class TWorkItem;
class TQMRNetworkAddNodeWork;
class TGlideTemplet;

// The largest time in days (durations, overlaps, lags, node offsets) and the largest lane a
// network holds: the file reader refuses more, so what is typed stops there too.
constexpr double kMaxNetworkDays = 1e6;
constexpr int kMaxNetworkLane = 1000000;

// The largest node NewID a network holds. The file reader refuses larger ones, so the setter
// and new nodes stop here too (a new node takes the largest + 1, which must not overflow).
constexpr int kMaxNodeNewID = 1 << 30;

// What the owning widget does for the model. Every call comes from the model's own change
// handling; none is made while a file is being read.
class TNetworkHost {
public:
    virtual ~TNetworkHost() = default;
    virtual void Invalidate() = 0;                  // repaint the whole control
    virtual void NodeChanged(TNodeItem* node) = 0;  // redraw one node
    virtual void WorkChanged(TWorkItem* work) = 0;  // redraw one work
    virtual void ClearHandles() {}                  // hide the drag handles of a selected work
    // The offset table was rebuilt (OffsetTable); rebuild the pixel stretch zones from it.
    virtual void OffsetTableRebuilt() {}
};

// Identity -> value: a plain array while the identities are dense (new nodes take the largest
// + 1, so they are), a hash map otherwise.
template <class T>
class IdLookup {
public:
    explicit IdLookup(T none) : none_(none) {}
    void reset(int minId, int maxId, size_t count) {
        dense_.clear();
        sparse_.clear();
        isDense_ = minId >= 0 && static_cast<int64_t>(maxId) <= 4 * static_cast<int64_t>(count) + 1024;
        if (isDense_) dense_.assign(static_cast<size_t>(maxId) + 1, none_);
        else sparse_.reserve(count);
    }
    // Keeps the first value given for an identity.
    void insert(int id, T value) {
        if (isDense_) {
            T& slot = dense_[static_cast<size_t>(id)];
            if (slot == none_) slot = value;
        } else {
            sparse_.try_emplace(id, value);
        }
    }
    // Adds an identity larger than every one held; false when the table would have to be
    // built again for it.
    bool append(int id, T value, size_t count) {
        if (isDense_) {
            if (id < 0 || static_cast<int64_t>(id) > 4 * static_cast<int64_t>(count) + 1024) return false;
            if (static_cast<size_t>(id) >= dense_.size()) dense_.resize(static_cast<size_t>(id) + 1, none_);
            dense_[static_cast<size_t>(id)] = value;
        } else {
            sparse_.try_emplace(id, value);
        }
        return true;
    }
    T find(int id) const {
        if (isDense_) return id >= 0 && id < static_cast<int>(dense_.size()) ? dense_[static_cast<size_t>(id)] : none_;
        auto it = sparse_.find(id);
        return it == sparse_.end() ? none_ : it->second;
    }

private:
    T none_;
    bool isDense_ = true;
    std::vector<T> dense_;
    std::unordered_map<int, T> sparse_;
};

// ---------------------------------------------------------------------------------------------
// Nodes

class TNodeItem {
public:
    // Change kinds of a single-item notice.
    enum : int { ckNodeY = 1, ckOffset = 2, ckSelected = 3 };

    explicit TNodeItem(TNodes* collection);
    TNodeItem(const TNodeItem&) = delete;
    TNodeItem& operator=(const TNodeItem&) = delete;

    TNodes* Collection() const { return collection_; }
    int ID() const { return id_; }        // running item number of the collection
    int Index() const { return index_; }  // position in the collection

    int NewID() const { return newId_; }
    int NodeY() const { return nodeY_; }
    float Offset() const { return offset_; }
    int Number() const { return number_; }
    bool AutoNumber() const { return autoNumber_; }
    bool Selected() const { return selected_; }
    int ChangeKind() const { return changeKind_; }

    void SetNodeY(int v);
    void SetOffset(double days);  // rounded to half days, ties to even
    void SetNumber(int v);  // refuses a number not above the previous node's (stored as is while reading)
    void SetSelected(bool b);
    // Stored values with no notice of their own (file reading, copying). SetNewID refuses,
    // with platform::UserError, an ID outside 1 .. kMaxNodeNewID.
    void SetNewID(int v);
    void SetAutoNumber(bool b);

    void Assign(const TNodeItem& other);  // the stored properties

private:
    friend class TNodes;
    friend class TQMRNetworkAddNodeWork;
    void Changed(bool allItems);

    TNodes* collection_;
    int id_ = 0;
    int index_ = 0;
    int newId_ = 1;
    int nodeY_ = 0;
    float offset_ = 0;
    int number_ = 1;
    bool autoNumber_ = true;
    bool selected_ = false;
    int changeKind_ = 0;
};

class TNodes {
public:
    explicit TNodes(TQMRNetworkAddNodeWork* owner);
    TNodes(const TNodes&) = delete;
    TNodes& operator=(const TNodes&) = delete;

    TQMRNetworkAddNodeWork* Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TNodeItem* GetItem(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TNodeItem* operator[](int index) const { return GetItem(index); }

    // A new node takes the largest NewID + 1; past kMaxNodeNewID it is refused with
    // platform::UserError before anything changes.
    TNodeItem* Add();
    TNodeItem* InsertItem(int index);
    bool CanAddNode() const;
    void Delete(int index);
    void Clear();
    void Move(int from, int to);  // the platform's item.Index := to
    void Rearrange(const std::vector<TNodeItem*>& order);  // every node once, in a new order
    void Assign(const TNodes& other);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    TNodeItem* FindNode(int newId) const;  // first node with that NewID, or null
    TNodeItem* GetSelectedNode() const;
    void ShiftSelectedNodes(int rows);
    void SelectNode(TNodeItem* node, bool add);

    const TFont& Font() const { return font_; }
    TFont& Font() { return font_; }  // no notice: for the file reader; editors use SetFont
    void SetFont(const TFont& f);
    int Radii() const { return radii_; }
    void SetRadii(int v);

private:
    friend class TNodeItem;
    friend class TQMRNetworkAddNodeWork;
    TNodeItem* insertAt(int index);
    void reindex(int from);
    void Changed();
    void Update(TNodeItem* item);
    void invalidateIndex() const { idIndexValid_ = false; }

    TQMRNetworkAddNodeWork* owner_;
    std::vector<std::unique_ptr<TNodeItem>> items_;
    int nextId_ = 0;
    int updateCount_ = 0;
    TFont font_;
    int radii_ = 10;
    mutable int largestNewId_ = 0;  // -1 when it must be found again
    int largestNewId() const;
    mutable bool idIndexValid_ = false;
    mutable IdLookup<TNodeItem*> idIndex_{nullptr};
};

// ---------------------------------------------------------------------------------------------
// Works

class TWorkItem {
public:
    enum : int {
        ckContinueTime = 1, ckDiapause = 2, ckNextNode = 3, ckParallelTime = 4, ckPriorNode = 5,
        ckSelected = 6
    };

    explicit TWorkItem(TWorks* collection);
    TWorkItem(const TWorkItem&) = delete;
    TWorkItem& operator=(const TWorkItem&) = delete;

    TWorks* Collection() const { return collection_; }
    int ID() const { return id_; }
    int Index() const { return index_; }

    const QString& Caption() const { return caption_; }
    int PriorNode() const { return priorNode_; }
    int NextNode() const { return nextNode_; }
    float ContinueTime() const { return continueTime_; }
    float Labor() const { return labor_; }
    int Workforce() const { return workforce_; }
    float ParallelTime() const { return parallelTime_; }
    float Diapause() const { return diapause_; }
    QString WorkPoints() const { return workPoints_; }
    int Offset() const { return offset_; }
    bool HorizontalLine() const { return horizontalLine_; }
    const TFont& Font() const { return font_; }
    TFont& Font() { return font_; }
    bool ParentFont() const { return parentFont_; }
    bool Selected() const { return selected_; }
    int ChangeKind() const { return changeKind_; }
    bool IsDummyWork() const { return continueTime_ == 0; }
    // Transient mark of the drawing pass (set and cleared by the view).
    bool Drawn = false;

    // PriorNode/NextNode refuse, with platform::UserError, a link from a node to itself or one
    // that would close a loop; nothing changes then.
    void SetCaption(const QString& v);
    void SetPriorNode(int v);
    void SetNextNode(int v);
    void SetContinueTime(double days);  // rounded to half days, ties to even
    // The duration as given, not rounded (flow-line rhythms, copies of stored works).
    void StoreContinueTime(double days);
    void SetLabor(double v);
    void SetWorkforce(int v);
    void SetParallelTime(double days);
    void SetDiapause(double days);
    void SetWorkPoints(const QString& v);
    void SetOffset(int lanes);
    void SetHorizontalLine(bool b);
    void SetFont(const TFont& f);
    void SetParentFont(bool b);
    void SetSelected(bool b);

    void Assign(const TWorkItem& other);  // the stored properties

private:
    friend class TWorks;
    friend class TQMRNetworkAddNodeWork;
    void Changed(bool allItems);
    void setTime(float& field, double value, int kind, bool halfDays);
    void setLink(int& field, int value, int kind);

    TWorks* collection_;
    int id_ = 0;
    int index_ = 0;
    QString caption_;
    int priorNode_ = 0;
    int nextNode_ = 0;
    float continueTime_ = 0;
    float labor_ = 0;
    int workforce_ = 0;
    float parallelTime_ = 0;
    float diapause_ = 0;
    QString workPoints_;
    int offset_ = 0;
    bool horizontalLine_ = true;
    TFont font_;
    bool parentFont_ = true;
    bool selected_ = false;
    int changeKind_ = 0;
};

class TWorks {
public:
    explicit TWorks(TQMRNetworkAddNodeWork* owner);
    TWorks(const TWorks&) = delete;
    TWorks& operator=(const TWorks&) = delete;

    TQMRNetworkAddNodeWork* Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TWorkItem* GetItem(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TWorkItem* operator[](int index) const { return GetItem(index); }

    TWorkItem* Add();
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    void Assign(const TWorks& other);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    TWorkItem* GetSelectedWork() const;
    std::vector<int> GetSelectedNodeIDs() const;
    void SelectWork(TWorkItem* work, bool add);

    int ArrowHeight() const { return arrowHeight_; }
    int ArrowWidth() const { return arrowWidth_; }
    int IntersectionRadii() const { return intersectionRadii_; }
    int LineOffset() const { return lineOffset_; }
    const TFont& Font() const { return font_; }
    TFont& Font() { return font_; }
    int CapInterval() const { return capInterval_; }
    int LineWidth() const { return lineWidth_; }
    TColor LineColor() const { return lineColor_; }
    int KeyLineWidth() const { return keyLineWidth_; }
    TColor KeyLineColor() const { return keyLineColor_; }
    void SetArrowHeight(int v);
    void SetArrowWidth(int v);
    void SetIntersectionRadii(int v);
    void SetLineOffset(int v);
    void SetFont(const TFont& f);
    void SetCapInterval(int v);
    void SetLineWidth(int v);
    void SetLineColor(TColor v);
    void SetKeyLineWidth(int v);
    void SetKeyLineColor(TColor v);

private:
    friend class TWorkItem;
    friend class TQMRNetworkAddNodeWork;
    void reindex(int from);
    void Changed();
    void Update(TWorkItem* item);
    void setStyle(int& field, int v);
    // Works by their PriorNode / NextNode, unordered; kept current on every link change so
    // that the loop checks of the link setters stay cheap.
    void link(TWorkItem* w);
    void unlink(TWorkItem* w);

    TQMRNetworkAddNodeWork* owner_;
    std::vector<std::unique_ptr<TWorkItem>> items_;
    int nextId_ = 0;
    int updateCount_ = 0;
    int arrowHeight_ = 5, arrowWidth_ = 10, intersectionRadii_ = 5, lineOffset_ = 4;
    TFont font_;
    int capInterval_ = 5, lineWidth_ = 1;
    TColor lineColor_ = 0xFF0000;
    int keyLineWidth_ = 3;
    TColor keyLineColor_ = 255;
    std::unordered_map<int, std::vector<TWorkItem*>> outOf_, into_;
};

// ---------------------------------------------------------------------------------------------
// The network: model, reactions and schedule engine.

struct TOffsetEntry {
    float Time;    // early time of a run of nodes
    float Offset;  // the offset of largest magnitude in that run
    friend bool operator==(const TOffsetEntry&, const TOffsetEntry&) = default;
};

class TQMRNetworkAddNodeWork {
public:
    TQMRNetworkAddNodeWork();
    virtual ~TQMRNetworkAddNodeWork();
    TQMRNetworkAddNodeWork(const TQMRNetworkAddNodeWork&) = delete;
    TQMRNetworkAddNodeWork& operator=(const TQMRNetworkAddNodeWork&) = delete;

    TNodes& Nodes() { return *nodes_; }
    const TNodes& Nodes() const { return *nodes_; }
    TWorks& Works() { return *works_; }
    const TWorks& Works() const { return *works_; }
    void SetNodes(const TNodes& other) { nodes_->Assign(other); }
    void SetWorks(const TWorks& other) { works_->Assign(other); }

    std::function<void(TQMRNetworkAddNodeWork*)> OnNetChanged;
    bool Modified = false;

    // The owning widget; null when headless. Not owned.
    TNetworkHost* Host() const { return host_; }
    void SetHost(TNetworkHost* host) { host_ = host; }
    // True while the network is being read from a file: no change notice runs.
    bool Loading() const { return loading_; }
    void SetLoading(bool b);

    // Moves on with every change to the items, their order and links and the engine's times,
    // and never repeats between networks: a view may keep what it derived from the network
    // while the stamp stays the same.
    struct TContentStamp {
        uint64_t serial = 0, links = 0, values = 0;
        friend bool operator==(const TContentStamp&, const TContentStamp&) = default;
    };
    TContentStamp ContentStamp() const { return {serial_, linkVersion_, valueVersion_}; }

    // Control placement as the file stores it.
    int Tag = 0, Left = 0, Top = 0, Width = 0, Height = 0;
    int Cursor = 0;
    QString Hint;
    int HelpContext = 0;

    TNodeItem* AddNode(int lane, double offset);
    TNodeItem* InsertNode(int index, int lane, double offset);
    void SelectItems(TNodeItem* node, TWorkItem* work, bool add);
    void DoNetChanged();

    // Slots of the control, in the original's order.
    virtual void NodeChanged(TNodeItem* node);
    virtual void WorkChanged(TWorkItem* work);
    virtual void SortNodesWorksAndOffsets();
    virtual void SortNodesAndWorks();
    virtual void TimesChanged();
    virtual void LinksChanged();
    virtual void ClearHandles();
    virtual void Invalidate();  // repaint the control

    // ---- Schedule engine -------------------------------------------------------------------
    std::vector<float> EarlyTimes;
    std::vector<float> LateTimes;
    std::vector<TOffsetEntry> OffsetTable;

    int CountWorksEndingAt(int id) const;
    int CountWorksStartingAt(int id) const;
    TWorkItem* GetInWork(int id, int k) const;   // k from 1; null when there is none
    TWorkItem* GetOutWork(int id, int k) const;
    int CountInWorks(const TNodeItem* node) const;
    int CountOutWorks(const TNodeItem* node) const;
    TWorkItem* GetNodeInWork(const TNodeItem* node, int k) const;
    TWorkItem* GetNodeOutWork(const TNodeItem* node, int k) const;
    float GetNodeEarlyTime(const TNodeItem* node) const;
    float GetNodeLastTime(const TNodeItem* node) const;

    float GetProjectDuration() const;
    float GetEarlyStartTime(const TWorkItem* work) const;
    float GetEarlyFinishTime(const TWorkItem* work) const;
    float GetLastFinishTime(const TWorkItem* work) const;
    float GetLastStartTime(const TWorkItem* work) const;
    float GetTotalTime(const TWorkItem* work) const;
    float GetFreeTime(const TWorkItem* work) const;
    bool IsKeyWork(const TWorkItem* work) const;

    bool NoPathBetween(int a, int b) const;
    bool IsAncestor(const TNodeItem* q, const TNodeItem* r) const;
    int GetMaxLane() const;
    int GetMinLane() const;

    void ComputeEarlyTimes();
    void SortNodes();
    // Ties whose end the rules know are settled in one step (on by default; the same order as
    // the passes). Off runs the passes throughout, to compare the two.
    static void SetRankedTiesAtOnce(bool on);
    // How many node sorts with ties to settle settled them at once (some of them searching
    // the moves of a small block), and how many ran the passes, since the program started:
    // tests see which way a sort went.
    struct TieSettling {
        long atOnce = 0;
        long searched = 0;
        long byPasses = 0;
    };
    static TieSettling TieSettlingCounts();
    void RenumberNodes();
    void ComputeLateTimes();
    void SortWorks();
    void BuildOffsetTable();
    // The full recomputation of every reported work change.
    void Recompute();

protected:
    TNetworkHost* host_ = nullptr;

private:
    friend class TNodes;
    friend class TWorks;
    friend class TNodeItem;
    friend class TWorkItem;
    void nodesUpdate(TNodeItem* item);
    void worksUpdate(TWorkItem* item);
    void touchLinks() { ++linkVersion_; }
    void touchValues() { ++valueVersion_; }
    void workTimesStored(const TWorkItem* w);

    // Works by node NewID in collection order, rebuilt when the works' links or order change.
    struct Adjacency {
        IdLookup<int> slotOf{-1};            // NewID -> slot
        int slotCount = 0;
        std::vector<int> inStart, outStart;  // per slot, into inList / outList (size slots+1)
        std::vector<int> inList, outList;    // work indexes
        std::vector<int> priorSlot, nextSlot;      // by work index
        // Present node index of every slot, -1 for a missing node, and the slot of every node's
        // NewID, -1 for none: kept as the sort moves the nodes (the slots don't move).
        std::vector<int> indexOfSlot, slotOfIndex;
        std::vector<float> dur, par, lag;         // D, P, S by work index, kept current
        bool dense = true;  // slot = NewID - lo
        int lo = 0;
        int slot(int id) const {
            if (!dense) return slotOf.find(id);
            return id >= lo && id - lo < slotCount ? id - lo : -1;
        }
    };
    const Adjacency& adjacency() const;
    void buildKeyFlags() const;
    void arrangeNodes();
    void stableSortByTime(std::vector<int>& order) const;
    static void makeTopological(std::vector<int>& order, const std::vector<std::pair<int, int>>& links);

    bool loading_ = false;
    std::unique_ptr<TWorks> works_;
    std::unique_ptr<TNodes> nodes_;
    uint64_t linkVersion_ = 1, valueVersion_ = 1;
    // New for every network and every file read (which stores some values without a change).
    uint64_t serial_;
    mutable Adjacency adj_;
    mutable uint64_t adjVersion_ = 0;
    mutable std::vector<uint8_t> keyFlags_;  // by work index
    mutable uint64_t keyLinkVersion_ = 0, keyValueVersion_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Drawing properties (their meaning and use: the view's time scale and drawing).

enum TRecessDate : uint8_t { rdSunday, rdSaturday, rdNational, rdNewyear, rdLabor };
using TRecessDates = uint32_t;  // bit (1 << TRecessDate)
constexpr TRecessDates kAllRecessDates = 0x1F;

enum TTableTopStyle : uint8_t { tsSchedule, tsYear, tsMoon, tsPeriod, tsWorkWeek, tsWeek, tsDay };
using TTableTopStyles = uint32_t;  // bit (1 << TTableTopStyle)
constexpr TTableTopStyles kAllTableTopStyles = 0x7F;

class TQMRNetworkAddDraw : public TQMRNetworkAddNodeWork {
public:
    TQMRNetworkAddDraw();

    QString Caption() const { return caption_; }
    TColor Color() const { return color_; }
    const TFont& Font() const { return font_; }
    TFont& Font() { return font_; }
    double StartDate() const { return startDate_; }  // days since 1899-12-30
    int StartJinDu() const { return startJinDu_; }
    int TopLineID() const { return topLineId_; }
    int TopLinePosition() const { return topLinePosition_; }
    TColor RulerLineColor() const { return rulerLineColor_; }
    int SmallWidth() const { return smallWidth_; }
    int SmallDate() const { return smallDate_; }
    int SmallLineSpace() const { return smallLineSpace_; }
    TRecessDates RecessDate() const { return recessDate_; }
    float WorkLimit() const { return workLimit_; }

    // Setters store and repaint; StartJinDu and SmallWidth also rebuild the stretch zones
    // unless a file is being read. Cell width, days per cell and lane spacing below 1 are
    // refused (left unchanged): the time scale divides by them.
    void SetCaption(const QString& v);
    void SetColor(TColor v);
    void SetFont(const TFont& f);
    void SetStartDate(double v);
    void SetStartJinDu(int v);
    void SetTopLineID(int v);
    void SetTopLinePosition(int v);
    void SetRulerLineColor(TColor v);
    void SetSmallWidth(int v);
    void SetSmallDate(int v);
    void SetSmallLineSpace(int v);
    void SetRecessDate(TRecessDates v);
    void SetWorkLimit(double v);

    // Rebuilds OffsetTable and lets the host rebuild its stretch zones.
    virtual void UpdateOffsetZones();
    // Slots the editing control fills (empty here).
    virtual void HandleMouseDown() {}

protected:
    template <class T>
    void setAndRepaint(T& field, const T& v) {
        if (field == v) return;
        field = v;
        Invalidate();
    }

private:
    QString caption_;
    TColor color_ = clWindow;
    TFont font_;
    double startDate_ = 0;
    int startJinDu_ = 0;
    int topLineId_ = 100;
    int topLinePosition_ = 40;
    TColor rulerLineColor_ = 0x008000;
    int smallWidth_ = 20;
    int smallDate_ = 2;
    int smallLineSpace_ = 40;
    TRecessDates recessDate_ = 0;
    float workLimit_ = 100.0f;
};

// ---------------------------------------------------------------------------------------------
// The stored network: page title block and printing settings on top of the drawing ones.
// Editing state (draw state, gestures, handles) belongs to the widget in arrowgram/view.

class TQMRNetwork : public TQMRNetworkAddDraw {
public:
    TQMRNetwork();

    const TFont& CapFont() const { return capFont_; }
    TFont& CapFont() { return capFont_; }
    TTableTopStyles TopStyle() const { return topStyle_; }
    TTableTopStyles BottomStyle() const { return bottomStyle_; }
    int ScheduleInterval() const { return scheduleInterval_; }
    bool AutoSize() const { return autoSize_; }
    int LeftLank() const { return leftLank_; }
    int RightLank() const { return rightLank_; }
    int TopLank() const { return topLank_; }
    int BottomLank() const { return bottomLank_; }
    int LankLineWidth() const { return lankLineWidth_; }
    int ScheduleHeight() const { return scheduleHeight_; }
    bool ShowDuty() const { return showDuty_; }
    int DutyWidth() const { return dutyWidth_; }
    int DutyHeight() const { return dutyHeight_; }
    const TFont& DutyFont() const { return dutyFont_; }
    TFont& DutyFont() { return dutyFont_; }
    const TFont& NetFont() const { return netFont_; }
    TFont& NetFont() { return netFont_; }
    QStringList NetText() const { return netText_; }
    QString DutyName() const { return dutyName_; }
    QString DutyEngineer() const { return dutyEngineer_; }
    QString DutyPlot() const { return dutyPlot_; }
    QString DutyAuditing() const { return dutyAuditing_; }
    QString DutyCollate() const { return dutyCollate_; }

    // Page settings take effect at the next page render: they store without a repaint.
    // Margins, frame width, ruler row height and the progress interval have floors below which
    // a page can't be laid out; a smaller value is stored as the floor.
    void SetCapFont(const TFont& f) { capFont_.Assign(f); }
    void SetTopStyle(TTableTopStyles v) { topStyle_ = v & kAllTableTopStyles; }
    void SetBottomStyle(TTableTopStyles v) { bottomStyle_ = v & kAllTableTopStyles; }
    void SetScheduleInterval(int v) { scheduleInterval_ = std::max(v, 2); }
    void SetAutoSize(bool v) { autoSize_ = v; }
    void SetLeftLank(int v) { leftLank_ = std::max(v, 2); }
    void SetRightLank(int v) { rightLank_ = std::max(v, 2); }
    void SetTopLank(int v) { topLank_ = std::max(v, 5); }
    void SetBottomLank(int v) { bottomLank_ = std::max(v, 2); }
    void SetLankLineWidth(int v) { lankLineWidth_ = std::max(v, 2); }
    void SetScheduleHeight(int v) { scheduleHeight_ = std::max(v, 5); }
    void SetShowDuty(bool v) { showDuty_ = v; }
    void SetDutyWidth(int v) { dutyWidth_ = v; }
    void SetDutyHeight(int v) { dutyHeight_ = v; }
    void SetDutyFont(const TFont& f) { dutyFont_.Assign(f); }
    void SetNetFont(const TFont& f) { netFont_.Assign(f); }
    void SetNetText(const QStringList& v) { netText_ = v; }
    void SetDutyName(const QString& v) { dutyName_ = v; }
    void SetDutyEngineer(const QString& v) { dutyEngineer_ = v; }
    void SetDutyPlot(const QString& v) { dutyPlot_ = v; }
    void SetDutyAuditing(const QString& v) { dutyAuditing_ = v; }
    void SetDutyCollate(const QString& v) { dutyCollate_ = v; }

    // ---- Copy buffer and flow lines (glide.cpp) ----------------------------------------------
    bool CanCopy() const;   // a work is selected
    bool CanPaste() const;  // a work or node is selected and something was copied
    // Copies the selected works with their nodes; a group without one single start node is
    // refused with a message and the earlier copy stays. True when copied.
    bool CopySelectedWorks();
    // Hangs the copied group from node, or without a node puts it in place of work. True when
    // something was pasted; the caller runs its network-changed step.
    bool PasteTemplate(TNodeItem* node, TWorkItem* work);
    // The flow line of matrix (one row per process: name, then a rhythm per section) over
    // layers, from node or in place of work. True when generated; otherwise nothing changed and
    // reason (when given) says why.
    bool BuildFlowNetwork(TNodeItem* node, TWorkItem* work, int layers, const std::vector<QStringList>& matrix,
                          QString* reason = nullptr);
    const TGlideTemplet* CopyBuffer() const { return copyBuffer_.get(); }

private:
    std::shared_ptr<const TGlideTemplet> copyBuffer_;  // values; every paste starts from the copy
    TFont capFont_, dutyFont_, netFont_;
    TTableTopStyles topStyle_ = (1u << tsSchedule) | (1u << tsMoon) | (1u << tsDay);
    TTableTopStyles bottomStyle_ = (1u << tsSchedule) | (1u << tsMoon) | (1u << tsDay);
    int scheduleInterval_ = 10;
    bool autoSize_ = true;
    int leftLank_ = 20, rightLank_ = 20, topLank_ = 20, bottomLank_ = 20;
    int lankLineWidth_ = 4, scheduleHeight_ = 16;
    bool showDuty_ = true;
    int dutyWidth_ = 200, dutyHeight_ = 16;
    QStringList netText_;
    QString dutyName_, dutyEngineer_, dutyPlot_, dutyAuditing_, dutyCollate_;
};
