// The plan file and the copy buffer: a header with the paper settings and default styles,
// then the shape records, each read by knowing its kind (records carry no length).
#include <QFile>

#include "app.h"
#include "planemapmodel.h"
#include "savefile.h"
#include "streamio.h"

namespace layoutpad {

namespace {

constexpr char kMagic[10] = {'P', 'L', 'A', 'N', 'E', 'M', 'A', 'P', 0, 0};
// MapID and the rest of the record head: no record is shorter.
constexpr qint64 kMinRecord = 24;

const QString kDamaged = QStringLiteral("文件已损坏或不完整，无法打开！");

}  // namespace

std::unique_ptr<TQmrMapCom> TPlaneMapModel::CreateEmptyMapCom(int mapID) {
    std::unique_ptr<TQmrMapCom> m;
    if (auto it = kinds_.find(mapID); it != kinds_.end()) {
        m = it->second(this, {});
    } else if (mapID >= 1000 && LegendFactory) {
        m = LegendFactory(this, mapID, {});
    }
    if (!m) return nullptr;
    m->OnChanged = [this](TQmrMapCom*) { SetModified(); };
    return m;
}

bool TPlaneMapModel::ReadShapeRecords(QIODevice& s, std::vector<std::unique_ptr<TQmrMapCom>>& out) {
    int32_t count;
    if (!ReadInt32(s, count) || count < 0 || count > s.bytesAvailable() / kMinRecord) return false;
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t id;
        if (!ReadInt32(s, id)) return false;
        // An unknown kind leaves no way to find the next record.
        auto m = CreateEmptyMapCom(id);
        if (!m || !m->LoadFromStream(s)) return false;
        out.push_back(std::move(m));
    }
    return true;
}

void TPlaneMapModel::SaveToStream(QIODevice& s) const {
    s.write(kMagic, sizeof kMagic);
    WriteInt32(s, Version);
    WriteInt32(s, planmapSize_);
    WriteInt32(s, mapHeight_);
    WriteInt32(s, mapWidth_);
    WriteInt32(s, orientation_ ? 1 : 0);
    WriteInt32(s, mapScale_);
    WriteInt32(s, leftMargin_);
    WriteInt32(s, topMargin_);
    WriteInt32(s, rightMargin_);
    WriteInt32(s, bottomMargin_);
    WriteInt32(s, OriginX);
    WriteInt32(s, OriginY);
    WritePen(s, DefaultPen);
    WriteBrush(s, DefaultBrush);
    WriteTextShow(s, DefaultTextShow);
    WriteInt32(s, MapComCount());
    for (const auto& m : MapComs) m->SaveToStream(s);
}

void TPlaneMapModel::SaveToFile(const QString& FileName) {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    SaveToStream(bytes);
    // The old file is replaced only once the new one is complete.
    const QString reason = platform::saveBytes(FileName, bytes.data());
    if (!reason.isEmpty())
        throw platform::UserError(QStringLiteral("无法写入文件 %1。\n%2").arg(FileName, reason));
    Modified = false;
}

bool TPlaneMapModel::LoadFromFile(const QString& FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::UserError(QStringLiteral("无法打开文件 %1。").arg(FileName));
    QBuffer s;
    s.setData(f.readAll());
    f.close();
    s.open(QIODevice::ReadOnly);

    const QByteArray magic = s.read(10);
    if (magic.size() < 10 || QByteArray(magic.constData(), static_cast<int>(qstrnlen(magic.constData(), 10))) != "PLANEMAP") {
        platform::ShowMessage(QStringLiteral("文件类型错误！"));
        return false;
    }
    int32_t version;
    if (!ReadInt32(s, version)) {
        platform::ShowMessage(kDamaged);
        return false;
    }
    if (version > Version) {
        platform::ShowMessage(QStringLiteral("该文件的版本比当前程序新，该程序无法打开！"));
        return false;
    }
    int32_t paper[11];
    for (int32_t& v : paper)
        if (!ReadInt32(s, v)) {
            platform::ShowMessage(kDamaged);
            return false;
        }
    TPen pen;
    TBrush brush;
    TTextShowSet textShow;
    std::vector<std::unique_ptr<TQmrMapCom>> shapes;
    const bool wasModified = Modified;
    const bool ok = ReadPen(s, pen) && ReadBrush(s, brush) && ReadTextShow(s, textShow) &&
                    ReadShapeRecords(s, shapes);
    Modified = wasModified;  // the factory marks the plan; nothing of it has changed yet
    if (!ok) {
        platform::ShowMessage(kDamaged);
        return false;
    }
    const int mapScale = paper[4];
    if (mapScale < 1) {
        platform::ShowMessage(QStringLiteral("文件中的比例尺无效（小于 1:1），无法打开！"));
        return false;
    }

    if (!printableOk(paper[2], paper[1], paper[3] ? 1 : 0, paper[5], paper[6], paper[7], paper[8])) {
        platform::ShowMessage(QStringLiteral("文件中的图纸设置无效，无法打开！"));
        return false;
    }

    // Everything is read: replace the plan.
    if (CreatingMapCom) AbandonCreation();
    ClearSelection();
    MapComs.clear();
    LoadPaperSettings(paper[0], paper[1], paper[2], paper[3], mapScale, paper[5], paper[6],
                      paper[7], paper[8]);
    MapComs = std::move(shapes);
    OriginX = paper[9];
    OriginY = paper[10];
    DefaultPen.Assign(pen);
    DefaultBrush.Assign(brush);
    DefaultTextShow.Assign(textShow);
    CopyBuffer.reset();
    ViewChangedAll();
    InvalidateAll();
    Modified = false;
    return true;
}

void TPlaneMapModel::CopySelected() {
    if (!CopyBuffer) CopyBuffer = std::make_unique<QBuffer>();
    CopyBuffer->close();
    CopyBuffer->setData(QByteArray());
    CopyBuffer->open(QIODevice::ReadWrite);
    WriteInt32(*CopyBuffer, Selection.Count());
    for (TQmrMapCom* m : Selection) m->SaveToStream(*CopyBuffer);
}

void TPlaneMapModel::CutSelected() {
    if (Selection.Empty()) return;
    CopySelected();
    while (!Selection.Empty()) RemoveMapCom(Selection[Selection.Count() - 1], false);
    Modified = true;
}

void TPlaneMapModel::PasteCopied() {
    ClearSelection();
    if (!CopyBuffer) return;
    CopyBuffer->seek(0);
    std::vector<std::unique_ptr<TQmrMapCom>> shapes;
    ReadShapeRecords(*CopyBuffer, shapes);  // our own bytes; a damaged tail is left out
    Modified = true;
    for (auto& shape : shapes) {
        TQmrMapCom* m = AddToQmrMapComs(std::move(shape));
        m->MoveBy({0, 0}, {5, 5});
        SelectMapCom(m, false);
    }
}

}  // namespace layoutpad
