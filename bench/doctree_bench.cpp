// Builds, renumbers, saves (sections without bytes) and clears a document tree of growing size,
// beside a plain baseline of the same work on a bare tree widget and the bare model. Prints
// milliseconds per step and the growth from one size to the next (2.0 = linear for doubling).
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <cstdio>

#include "doctreeview.h"

namespace {

// Elapsed time of the timer in milliseconds, nanoseconds over 1e6.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Chapters of ten sections of ten subsections, in file order.
void fill(TQMRBiaoShu& doc, int count) {
    // chapter and section hold the 1-based number i + 1 of the latest chapter and section, which
    // ParentIndex refers to; 0 marks a top-level item. For i = 0, 10, 11 and 100 the parents are
    // 0, 1, 11 and 0, and 1250 items give 13 chapters.
    int chapter = 0, section = 0;
    for (int i = 0; i < count; ++i) {
        TDocFileItem* item = doc.DocFiles().Add();
        item->SetCaption(QStringLiteral("第%1节").arg(i + 1));
        if (i % 100 == 0) {
            item->SetParentIndex(0);
            chapter = i + 1;
        } else if (i % 10 == 0) {
            item->SetParentIndex(chapter);
            section = i + 1;
        } else {
            item->SetParentIndex(section);
        }
    }
}

struct Figures {
    double build, renumber, save, clear;
};

Figures measure(int count, const QString& file) {
    TQMRDocTreeView tree;
    tree.SetIsFirst(false);
    tree.resize(400, 800);
    tree.show();
    fill(tree.QMRTreeDoc(), count);
    Figures f{};
    QElapsedTimer t;
    // The view is shown and filled before the timer starts, so only building the nodes and the
    // events that leaves pending are timed.
    t.start();
    tree.BuildNodes();
    QApplication::processEvents();
    f.build = msSince(t);
    // Reverse the chapters so that every section moves.
    for (int i = 0; i < tree.topLevelItemCount() / 2; ++i) {
        // The higher index is taken first so that index i still names the same item; the pair then
        // goes back at i and at its mirror place. With 13 chapters, i = 0 swaps 0 and 12, and
        // chapter 6 stays.
        QTreeWidgetItem* last = tree.takeTopLevelItem(tree.topLevelItemCount() - 1 - i);
        QTreeWidgetItem* first = tree.takeTopLevelItem(i);
        tree.insertTopLevelItem(i, last);
        tree.insertTopLevelItem(tree.topLevelItemCount() - i, first);
    }
    // Restarted after the untimed reversal, so only the renumbering counts.
    t.restart();
    tree.RenumberItems();
    f.renumber = msSince(t);
    t.restart();
    tree.SaveToFile(file);
    f.save = msSince(t);
    t.restart();
    tree.ClearNodes();
    QApplication::processEvents();
    f.clear = msSince(t);
    return f;
}

// The same work without the document: a bare widget's items, a walk, the model written as is.
Figures baseline(int count, const QString& file) {
    QTreeWidget tree;
    tree.resize(400, 800);
    tree.show();
    TQMRBiaoShu doc;
    fill(doc, count);
    Figures f{};
    QElapsedTimer t;
    t.start();
    QList<QTreeWidgetItem*> tops;
    std::vector<QTreeWidgetItem*> nodes;
    // Items are parented in file order; fill only names earlier items as parents, so
    // nodes[ParentIndex - 1] already exists.
    for (int i = 0; i < count; ++i) {
        const TDocFileItem* item = doc.DocFiles().Items(i);
        auto* node = new QTreeWidgetItem(QStringList{item->Caption()});
        nodes.push_back(node);
        if (item->ParentIndex() > 0) nodes[size_t(item->ParentIndex() - 1)]->addChild(node);
        else tops.append(node);
    }
    // Top-level items go in with one call, their children already attached.
    tree.addTopLevelItems(tops);
    QApplication::processEvents();
    f.build = msSince(t);
    t.restart();
    int n = 0;
    // The walk stands in for renumbering; n is folded into the time so the loop's result is used,
    // adding 0 since a child count is never negative.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) n += (*it)->childCount();
    f.renumber = msSince(t) + (n < 0 ? 1 : 0);
    t.restart();
    // Writes to the file the measured run saved to, replacing it.
    WriteBiaoShuFile(doc, file);
    f.save = msSince(t);
    t.restart();
    tree.clear();
    QApplication::processEvents();
    f.clear = msSince(t);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is already chosen, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.DBK");
    std::printf("%8s %10s %10s %10s %10s   | baseline %8s %8s %8s %8s   (ms, best of 3)\n", "sections", "build",
                "renumber", "save", "clear", "build", "walk", "write", "clear");
    Figures previous{};
    for (int count : {1250, 2500, 5000, 10000}) {
        // Each field keeps its own minimum over three runs, so a row may mix runs; measure and
        // baseline alternate so a busy machine slows both.
        Figures best{1e9, 1e9, 1e9, 1e9}, base{1e9, 1e9, 1e9, 1e9};
        for (int run = 0; run < 3; ++run) {
            const Figures f = measure(count, file);
            const Figures b = baseline(count, file);
            best = {std::min(best.build, f.build), std::min(best.renumber, f.renumber), std::min(best.save, f.save),
                    std::min(best.clear, f.clear)};
            base = {std::min(base.build, b.build), std::min(base.renumber, b.renumber), std::min(base.save, b.save),
                    std::min(base.clear, b.clear)};
        }
        std::printf("%8d %10.1f %10.1f %10.1f %10.1f   |          %8.1f %8.1f %8.1f %8.1f\n", count, best.build,
                    best.renumber, best.save, best.clear, base.build, base.renumber, base.save, base.clear);
        // previous.build is 0 at the first size, which prints no growth line.
        if (previous.build > 0)
            std::printf("%8s %10.2f %10.2f %10.2f %10.2f   growth from half the size\n", "", best.build / previous.build,
                        best.renumber / previous.renumber, best.save / previous.save, best.clear / previous.clear);
        previous = best;
    }
    return 0;
}
