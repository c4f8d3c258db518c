#pragma once
// The list of known templates ("SystemSet.Dll"): each a file name, relative to the program
// folder when the template lies inside it, and whether the template browser shows it.
#include <QString>
#include <memory>

#include "metadata.h"

class TSysSetItem : public streams::TCollectionItem {
    STREAMS_CLASS(TSysSetItem, streams::TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    QString FileName;
    bool Selected = false;
    void Assign(const streams::TPersistent& source) override;
    static void DeclareProperties(streams::Properties<TSysSetItem>& p);
};

using TSysSets = streams::TCollectionOf<TSysSetItem>;

class TBSystemSet : public streams::TComponent {
    STREAMS_CLASS(TBSystemSet, streams::TComponent)
public:
    explicit TBSystemSet(streams::TComponent* owner = nullptr) : TComponent(owner) {}
    TSysSets& SysSets() { return sysSets_; }
    const TSysSets& SysSets() const { return sysSets_; }
    static void DeclareProperties(streams::Properties<TBSystemSet>& p);

private:
    TSysSets sysSets_{this};
};

// Its path: the program folder followed by "SystemSet.Dll".
QString SystemSetFileName();
// Reads the list; throws platform::UserError with the reader's message when the file can't be
// read or holds no TBSystemSet.
std::unique_ptr<TBSystemSet> ReadSystemSet(const QString& fileName);
// Writes the list through a temporary file; throws platform::UserError on failure.
void WriteSystemSet(const TBSystemSet& list, const QString& fileName);
// The name as the list keeps it: relative when it lies in the program folder.
QString StoredTemplateName(const QString& fullName);
// The file name without folder and without its last four characters.
QString TemplateCaption(const QString& fileName);
