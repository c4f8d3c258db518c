#pragma once
// The drawing defaults of new networks: "NetRunInfo.ini" in the program folder, section
// "RunInfo". The file is read each time a network is created and each time the defaults
// dialog opens, and written only when that dialog is confirmed; nothing of it stays in memory.
// Opening a network file never reads it.
#include <QString>

#include "graphics.h"
#include "network.h"

class TIniFile;

extern const char* const kNetRunInfoFile;  // "NetRunInfo.ini"
extern const char* const kRunInfoSection;  // "RunInfo"
QString NetRunInfoFileName();              // in the program folder

// A font block of seven keys: prefix + "FontName", "FontSize", "FontColor", "FontBold",
// "FontItalic", "FontUnderLine", "FontStrikeOut". Reading sets name, size and colour, clears
// the style and adds each style whose key reads true; the font's other values stay.
void ReadIniFont(const TIniFile& ini, const QString& prefix, TFont& font, int defaultSize,
                 TColor defaultColor);
// Writes the seven keys in that order; false when the file could not be written.
bool WriteIniFont(TIniFile& ini, const QString& prefix, const TFont& font);

// Every setting of the file, read in the file's order with its defaults. The node font's
// colour default differs between the dialog (0x408000) and a new network (0x008000).
struct TNetDefaults {
    TFont captionFont;
    int smallLineSpace = 40, lankLineWidth = 4;
    int leftLank = 20, rightLank = 20, topLank = 20, bottomLank = 20;
    TFont nodeFont;
    int nodeRadii = 10;
    TFont workFont;
    int arrowHeight = 5, arrowWidth = 10, capInterval = 5, lineOffset = 4, intersectionRadii = 5;
    int lineWidth = 1, keyLineWidth = 3;
    TColor lineColor = 0xFF0000, keyLineColor = 0x0000FF;
    TFont rulerFont;
    TColor rulerColor = 0x408000;
    int smallWidth = 20, smallDate = 2, scheduleInterval = 10, scheduleHeight = 16;
    TTableTopStyles topStyle = 0, bottomStyle = 0;
    TFont dutyFont, netFont;
    bool showDuty = true;
    int dutyWidth = 200, dutyHeight = 16;
};
constexpr TColor kDialogNodeFontColor = 0x408000;
constexpr TColor kNetworkNodeFontColor = 0x008000;
TNetDefaults ReadNetDefaults(const TIniFile& ini, TColor nodeFontColorDefault);

// The keys of the ruler style boxes, in order tsSchedule .. tsDay.
QString TopStyleKey(TTableTopStyle s);
QString BottomStyleKey(TTableTopStyle s);

// Gives a newly created network the file's settings, in the file's order.
void ApplyDefaultSettings(TQMRNetwork& net);
void ApplyDefaultSettings(TQMRNetwork& net, const TIniFile& ini);
