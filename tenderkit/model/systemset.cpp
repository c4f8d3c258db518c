/*
 * Stores the list of known templates as a TBSystemSet component and turns template paths into the
 * forms the list and the browser use. Reading goes through the shared class registry; writing goes
 * through the shared temporary-file writer.
 */
#include "systemset.h"

#include <QFile>

#include "app.h"
#include "component_stream.h"
#include "modelclasses.h"

void TSysSetItem::Assign(const streams::TPersistent& source) {
    // Only FileName and Selected are copied; any other source goes to the base class.
    if (const auto* s = dynamic_cast<const TSysSetItem*>(&source)) {
        FileName = s->FileName;
        Selected = s->Selected;
        return;
    }
    TCollectionItem::Assign(source);
}

void TSysSetItem::DeclareProperties(streams::Properties<TSysSetItem>& p) {
    p.add("FileName", &TSysSetItem::FileName);
    p.add("Selected", &TSysSetItem::Selected);  // no declared default: always written
}

void TBSystemSet::DeclareProperties(streams::Properties<TBSystemSet>& p) {
    p.add("SysSets", &TBSystemSet::sysSets_);
}

QString SystemSetFileName() {
    return platform::programFolder() + QStringLiteral("SystemSet.Dll");
}

std::unique_ptr<TBSystemSet> ReadSystemSet(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::UserError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return streams::ReadComponentAs<TBSystemSet>(file.readAll(), TenderkitClasses());
}

void WriteSystemSet(const TBSystemSet& list, const QString& fileName) {
    WriteComponentFile(list, fileName);
}

QString StoredTemplateName(const QString& fullName) {
    const QString folder = platform::programFolder();
    // Case-sensitive prefix test: with folder /opt/tk/, the name /opt/tk/t/a.DMK is kept as
    // t/a.DMK; a path elsewhere is returned unchanged.
    if (fullName.startsWith(folder)) return fullName.mid(folder.size());
    return fullName;
}

QString TemplateCaption(const QString& fileName) {
    QString name = fileName;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0) name = name.mid(slash + 1);
    // Drops a four-character extension such as .DMK, so a.DMK gives a; a name of four characters
    // or fewer becomes empty.
    name.chop(4);
    return name;
}
