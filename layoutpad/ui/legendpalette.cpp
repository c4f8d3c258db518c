/*
 * Fills the palette's tab control with one page per library page, each holding a checked select
 * button followed by one checkable flat button per visible symbol. Tabs before kFirstLegendPage
 * are kept; later tabs are rebuilt from scratch. Buttons on a page share one exclusive group and
 * are laid out left to right in fixed-size cells. The palette's OnClick callback receives the
 * clicked button, whose "tag" property holds 0 for select or the symbol index plus 1000.
 */
#include "legendpalette.h"

#include <QButtonGroup>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

#include "icons.h"
#include "legends.h"

namespace layoutpad {

namespace {

// Buttons of one page are mutually exclusive, as speed buttons of one parent are.
QButtonGroup* pageGroup(QWidget* page) {
    // The page's first direct QButtonGroup child is reused, so each page has exactly one group.
    auto* g = page->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly);
    if (!g) {
        g = new QButtonGroup(page);
        g->setExclusive(true);
    }
    return g;
}

QToolButton* flatButton(QWidget* page, const TLegendPalette& palette, int tag,
                        const QString& hint, const QIcon& glyph) {
    // Counting the tool buttons already on the page gives the next x position: the select button
    // sits at 0 and the first symbol button at one button width.
    const int controls = int(page->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size());
    auto* b = new QToolButton(page);
    b->setAutoRaise(true);
    b->setCheckable(true);
    b->setGeometry(controls * kLegendButtonWidth, 0, kLegendButtonWidth, kLegendButtonHeight);
    b->setIcon(glyph);
    b->setIconSize(QSize(16, 16));
    b->setToolTip(hint);
    b->setProperty("tag", tag);
    pageGroup(page)->addButton(b);
    if (palette.OnClick)
        QObject::connect(b, &QToolButton::clicked, b, [b, click = palette.OnClick] { click(b); });
    b->show();
    return b;
}

}  // namespace

QIcon WhiteTransparentIcon(const QImage& image) {
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
    }
    return WithDisabledLook(QIcon(QPixmap::fromImage(argb)), 16);
}

QIcon LegendGlyph(const TLegendItem& item) {
    QImage glyph = LegendThumbnail(item.Picture, 16);
    // Pixel (0, 15) is forced white, so the next call makes it transparent.
    glyph.setPixel(0, 15, qRgb(255, 255, 255));
    return WhiteTransparentIcon(glyph);
}

void BuildLegendPages(const TLegendPalette& palette, const TLegendFiles& library) {
    QTabWidget* pc = palette.PageControl;
    // The loop works from the last tab down so the indices still to be visited stay valid.
    for (int i = pc->count() - 1; i >= kFirstLegendPage; --i) {
        QWidget* page = pc->widget(i);
        pc->removeTab(i);
        delete page;
    }
    for (const QString& name : library.Pages.Lines()) FindOrAddLegendPage(palette, name);
    for (int i = 0; i < library.Legends.Count(); ++i) AddLegendButton(*library.Legends.Items(i), palette);
}

QWidget* FindOrAddLegendPage(const TLegendPalette& palette, const QString& name) {
    QTabWidget* pc = palette.PageControl;
    for (int i = kFirstLegendPage; i < pc->count(); ++i)
        if (pc->tabText(i) == name) return pc->widget(i);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("legendPage"));
    QToolButton* select = flatButton(page, palette, 0, QStringLiteral("选择"), palette.SelectGlyph);
    select->setChecked(true);
    pc->addTab(page, name);
    return page;
}

QToolButton* AddLegendButton(const TLegendItem& item, const TLegendPalette& palette) {
    // A hidden symbol, or one with no page, gets no button and nullptr is returned.
    if (!item.Visible || item.ShowPanel.isEmpty()) return nullptr;
    QWidget* page = FindOrAddLegendPage(palette, item.ShowPanel);
    // Adding 1000 keeps symbol tags apart from the select button's tag of 0.
    return flatButton(page, palette, item.Index() + 1000, item.MapHint, LegendGlyph(item));
}

}  // namespace layoutpad
