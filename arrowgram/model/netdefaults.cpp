/*
 * Loads the drawing defaults for new networks from one ini section and applies them to a network,
 * and reads and writes the seven-key font blocks that section uses. ReadNetDefaults collects every
 * key into a TNetDefaults value, replacing bad scale values with their defaults.
 * ApplyDefaultSettings then hands each value to the network's own setter, in the same order. The
 * one-argument overload opens the file in the program folder. The two-argument one works from any
 * TIniFile the caller already holds, and the node font's default colour is passed in by the
 * caller.
 */
#include "netdefaults.h"

#include "app.h"
#include "ini.h"

const char* const kNetRunInfoFile = "NetRunInfo.ini";
const char* const kRunInfoSection = "RunInfo";

namespace {

// Built once from kRunInfoSection, so every read and write in this file goes to the same section.
const QString kSection = QString::fromLatin1(kRunInfoSection);
// Indexed by the TTableTopStyle value: entry 0 is empty, so that style's key is the bare
// "TopStyle" or "BottomStyle" prefix.
const char* const kStyleNames[] = {"", "Year", "Moon", "Period", "WorkWeek", "Week", "Day"};

int readInt(const TIniFile& ini, const char* key, int def) { return ini.ReadInteger(kSection, key, def); }

// Cell width, days per cell and lane spacing below 1 would be refused by their setters: a
// hand-edited file holding one reads as the default.
int readScale(const TIniFile& ini, const char* key, int def) {
    const int v = readInt(ini, key, def);
    return v >= 1 ? v : def;
}

// Builds a bit set with bit i set when the key for style i reads true. The defaults array is
// indexed by the style value itself, so it must hold one entry per style from tsSchedule to tsDay.
TTableTopStyles readStyles(const TIniFile& ini, QString (*key)(TTableTopStyle)) {
    const bool defaults[] = {true, false, true, false, false, false, true};
    TTableTopStyles s = 0;
    for (int i = tsSchedule; i <= tsDay; ++i)
        if (ini.ReadBool(kSection, key(TTableTopStyle(i)), defaults[i])) s |= 1u << i;
    return s;
}

}  // namespace

// The result is the program folder's path with the file name appended directly.
QString NetRunInfoFileName() { return platform::programFolder() + QString::fromLatin1(kNetRunInfoFile); }

// Example: BottomStyleKey of the style at index 5 in kStyleNames gives "BottomStyleWeek".
QString TopStyleKey(TTableTopStyle s) { return "TopStyle" + QString::fromLatin1(kStyleNames[s]); }
QString BottomStyleKey(TTableTopStyle s) { return "BottomStyle" + QString::fromLatin1(kStyleNames[s]); }

// The face name falls back to a fixed name written in the code. The colour is stored as a plain
// integer and converted back to TColor.
void ReadIniFont(const TIniFile& ini, const QString& prefix, TFont& font, int defaultSize,
                 TColor defaultColor) {
    font.SetName(ini.ReadString(kSection, prefix + "FontName", QStringLiteral("宋体")));
    font.SetSize(ini.ReadInteger(kSection, prefix + "FontSize", defaultSize));
    font.SetColor(TColor(ini.ReadInteger(kSection, prefix + "FontColor", defaultColor)));
    // Style starts empty, so a style the font had before is kept only if its key reads true.
    TFontStyles style = 0;
    if (ini.ReadBool(kSection, prefix + "FontBold", false)) style |= fsBold;
    if (ini.ReadBool(kSection, prefix + "FontItalic", false)) style |= fsItalic;
    if (ini.ReadBool(kSection, prefix + "FontUnderLine", false)) style |= fsUnderline;
    if (ini.ReadBool(kSection, prefix + "FontStrikeOut", false)) style |= fsStrikeOut;
    font.SetStyle(style);
}

// The && chain stops at the first failed write: the keys after it are not written and keep
// whatever the file held before.
bool WriteIniFont(TIniFile& ini, const QString& prefix, const TFont& font) {
    return ini.WriteString(kSection, prefix + "FontName", font.Name()) &&
           ini.WriteInteger(kSection, prefix + "FontSize", font.Size()) &&
           ini.WriteInteger(kSection, prefix + "FontColor", font.Color()) &&
           ini.WriteBool(kSection, prefix + "FontBold", font.Style() & fsBold) &&
           ini.WriteBool(kSection, prefix + "FontItalic", font.Style() & fsItalic) &&
           ini.WriteBool(kSection, prefix + "FontUnderLine", font.Style() & fsUnderline) &&
           ini.WriteBool(kSection, prefix + "FontStrikeOut", font.Style() & fsStrikeOut);
}

// The node font is the only default that comes from the caller; every other default is written
// here and matches the struct's initialisers.
TNetDefaults ReadNetDefaults(const TIniFile& ini, TColor nodeFontColorDefault) {
    TNetDefaults d;
    ReadIniFont(ini, "Caption", d.captionFont, 18, 0);
    // Only small line space, small width and small date go through readScale, because only their
    // setters refuse values below 1.
    d.smallLineSpace = readScale(ini, "SmallLineSpace", 40);
    d.lankLineWidth = readInt(ini, "LankLineWidth", 4);
    d.leftLank = readInt(ini, "LeftLank", 20);
    d.rightLank = readInt(ini, "RightLank", 20);
    d.topLank = readInt(ini, "TopLank", 20);
    d.bottomLank = readInt(ini, "BottomLank", 20);
    ReadIniFont(ini, "Node", d.nodeFont, 9, nodeFontColorDefault);
    d.nodeRadii = readInt(ini, "NodeRadii", 10);
    ReadIniFont(ini, "Work", d.workFont, 9, 0x008000);
    d.arrowHeight = readInt(ini, "ArrowHeight", 5);
    d.arrowWidth = readInt(ini, "ArrowWidth", 10);
    d.capInterval = readInt(ini, "CapInterval", 5);
    d.lineOffset = readInt(ini, "LineOffset", 4);
    d.intersectionRadii = readInt(ini, "IntersectionRadii", 5);
    d.lineWidth = readInt(ini, "LineWidth", 1);
    d.keyLineWidth = readInt(ini, "KeyLineWidth", 3);
    d.lineColor = TColor(readInt(ini, "LineColor", 0xFF0000));
    d.keyLineColor = TColor(readInt(ini, "KeyLineColor", 0x0000FF));
    ReadIniFont(ini, "Ruler", d.rulerFont, 9, 0xFF0000);
    d.rulerColor = TColor(readInt(ini, "RulerColor", 0x408000));
    d.smallWidth = readScale(ini, "SmallWidth", 20);
    d.smallDate = readScale(ini, "SmallDate", 2);
    d.scheduleInterval = readInt(ini, "ScheduleInterval", 10);
    d.scheduleHeight = readInt(ini, "ScheduleHeight", 16);
    // The key function is passed in, so the top and bottom boxes share one loop and differ only in
    // key prefix.
    d.topStyle = readStyles(ini, TopStyleKey);
    d.bottomStyle = readStyles(ini, BottomStyleKey);
    ReadIniFont(ini, "Duty", d.dutyFont, 9, 0);
    ReadIniFont(ini, "Net", d.netFont, 9, 0);
    d.showDuty = ini.ReadBool(kSection, "ShowDuty", true);
    d.dutyWidth = readInt(ini, "DutyWidth", 200);
    d.dutyHeight = readInt(ini, "DutyHeight", 16);
    return d;
}

// The temporary TIniFile is bound to the const reference and lives until the inner call returns.
void ApplyDefaultSettings(TQMRNetwork& net) { ApplyDefaultSettings(net, TIniFile(NetRunInfoFileName())); }

// Plain values go through the network's setters, so each one compares, stores and sends its own
// change notice. Setters for small width and similar values may also rebuild the offset table when
// the network is not loading.
void ApplyDefaultSettings(TQMRNetwork& net, const TIniFile& ini) {
    const TNetDefaults d = ReadNetDefaults(ini, kNetworkNodeFontColor);
    net.CapFont().Assign(d.captionFont);
    net.SetSmallLineSpace(d.smallLineSpace);
    net.SetLankLineWidth(d.lankLineWidth);
    net.SetLeftLank(d.leftLank);
    net.SetRightLank(d.rightLank);
    net.SetTopLank(d.topLank);
    net.SetBottomLank(d.bottomLank);
    net.Nodes().Font().Assign(d.nodeFont);  // the font object itself: no change notice
    net.Nodes().SetRadii(d.nodeRadii);
    net.Works().Font().Assign(d.workFont);
    net.Works().SetArrowHeight(d.arrowHeight);
    net.Works().SetArrowWidth(d.arrowWidth);
    net.Works().SetCapInterval(d.capInterval);
    net.Works().SetLineOffset(d.lineOffset);
    net.Works().SetIntersectionRadii(d.intersectionRadii);
    net.Works().SetLineWidth(d.lineWidth);
    net.Works().SetKeyLineWidth(d.keyLineWidth);
    net.Works().SetLineColor(d.lineColor);
    net.Works().SetKeyLineColor(d.keyLineColor);
    net.Font().Assign(d.rulerFont);
    net.SetRulerLineColor(d.rulerColor);
    net.SetSmallWidth(d.smallWidth);
    net.SetSmallDate(d.smallDate);
    net.SetScheduleInterval(d.scheduleInterval);
    net.SetScheduleHeight(d.scheduleHeight);
    net.SetTopStyle(d.topStyle);
    net.SetBottomStyle(d.bottomStyle);
    net.DutyFont().Assign(d.dutyFont);
    net.NetFont().Assign(d.netFont);
    net.SetShowDuty(d.showDuty);
    net.SetDutyWidth(d.dutyWidth);
    net.SetDutyHeight(d.dutyHeight);
}
