#pragma once
// The legend pages of the main window's tool palette: one page per library page, a select
// button first on each, then one flat button per visible symbol carrying index + 1000.
#include <QIcon>
#include <QString>
#include <functional>

class QTabWidget;
class QToolButton;
class QWidget;

namespace layoutpad {

class TLegendFiles;
class TLegendItem;

constexpr int kLegendButtonWidth = 23;
constexpr int kLegendButtonHeight = 22;
constexpr int kFirstLegendPage = 2;  // the basic and the composite shapes come first

struct TLegendPalette {
    QTabWidget* PageControl = nullptr;
    // The click handler and glyph of the palette's select button.
    std::function<void(QToolButton*)> OnClick;
    QIcon SelectGlyph;
};

// Frees the legend pages, then makes one per listed page and adds every symbol's button.
void BuildLegendPages(const TLegendPalette& palette, const TLegendFiles& library);
// The legend page of that caption, appended with its pressed select button when missing.
QWidget* FindOrAddLegendPage(const TLegendPalette& palette, const QString& name);
// The symbol's button on its page; none for a hidden or page-less symbol.
QToolButton* AddLegendButton(const TLegendItem& item, const TLegendPalette& palette);
// The image with its white pixels transparent.
QIcon WhiteTransparentIcon(const QImage& image);
// The 16 x 16 glyph: the picture over white, white transparent.
QIcon LegendGlyph(const TLegendItem& item);

}  // namespace layoutpad
