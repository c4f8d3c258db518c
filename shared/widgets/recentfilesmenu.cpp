#include "recentfilesmenu.h"

#include "app.h"
#include "ini.h"

TQOpenFileMenuItem::TQOpenFileMenuItem(TQOpenFilePopupMenu* menu) : QAction(menu) {
    connect(this, &QAction::triggered, this, [this] {
        if (auto* m = qobject_cast<TQOpenFilePopupMenu*>(parent())) m->clickItem(this);
    });
}

void TQOpenFileMenuItem::SetFileName(const QString& name) {
    if (name == fileName_) return;
    fileName_ = name;
    UpdateCaption();
}

void TQOpenFileMenuItem::UpdateCaption() {
    auto* m = qobject_cast<QMenu*>(parent());
    if (!m) return;
    const qsizetype index = m->actions().indexOf(this);
    if (index < 0) return;
    // "&&" is Qt's literal ampersand: a file named "A&B.Plm" must not grow an accelerator.
    QString shown = fileName_;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    setText(QLatin1Char('&') + QString::number(index) + QLatin1Char(' ') + shown);
}

TQOpenFilePopupMenu::TQOpenFilePopupMenu(QWidget* parent) : QMenu(parent) {}

TQOpenFilePopupMenu::~TQOpenFilePopupMenu() { writeList(); }

QList<TQOpenFileMenuItem*> TQOpenFilePopupMenu::Items() const {
    QList<TQOpenFileMenuItem*> items;
    for (QAction* a : actions())
        if (auto* item = qobject_cast<TQOpenFileMenuItem*>(a)) items << item;
    return items;
}

void TQOpenFilePopupMenu::SetCurFileName(const QString& name) {
    if (name == curFileName_) return;
    if (!curFileName_.isEmpty()) {
        auto* item = new TQOpenFileMenuItem(this);
        const QList<QAction*> listed = actions();
        insertAction(listed.isEmpty() ? nullptr : listed.first(), item);
        item->SetFileName(curFileName_);
    }
    curFileName_ = name.isEmpty() ? name : platform::resolveStoredName(name);
    QList<TQOpenFileMenuItem*> items = Items();
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (items[i]->FileName() == curFileName_) removeItem(items.takeAt(i));
    while (items.size() > kMaxItems) removeItem(items.takeLast());
    updateCaptions();
}

void TQOpenFilePopupMenu::SetIniFileName(const QString& name) {
    if (name == iniFileName_) return;
    iniFileName_ = name;
    iniPath_ = name.isEmpty() ? QString() : platform::resolveStoredName(name);
    for (TQOpenFileMenuItem* item : Items()) removeItem(item);
    if (iniPath_.isEmpty()) return;
    const TIniFile ini(iniPath_);
    for (int i = 0; i < maxNumber_; ++i) {
        const QString value = ini.ReadString(iniTopName_, iniSubName_ + QString::number(i), QString());
        if (!value.isEmpty()) appendItem(platform::resolveStoredName(value));
    }
}

void TQOpenFilePopupMenu::clickItem(TQOpenFileMenuItem* item) {
    // A host's own click handling (the save question, a save) can take the item out of the
    // list before the list's part runs: it stays alive for the whole click.
    clicking_ = item;
    DoClickItem(item);
    clicking_ = nullptr;
}

void TQOpenFilePopupMenu::DoClickItem(TQOpenFileMenuItem* item) {
    clicking_ = item;
    const QString chosen = item->FileName();  // the item may leave the list below
    SetCurFileName(chosen);
    if (OnClickItem) OnClickItem(this);
    clicking_ = nullptr;
}

void TQOpenFilePopupMenu::appendItem(const QString& fileName) {
    auto* item = new TQOpenFileMenuItem(this);
    addAction(item);
    item->SetFileName(fileName);
    item->UpdateCaption();
}

void TQOpenFilePopupMenu::removeItem(TQOpenFileMenuItem* item) {
    removeAction(item);
    // The clicked item is still inside its own triggered signal (and the host's handler):
    // free it only when control is back in the event loop.
    if (item == clicking_)
        item->deleteLater();
    else
        delete item;
}

void TQOpenFilePopupMenu::updateCaptions() {
    for (TQOpenFileMenuItem* item : Items()) item->UpdateCaption();
}

void TQOpenFilePopupMenu::writeList() {
    // A menu that was never given an ini file has nowhere to keep its list.
    if (iniPath_.isEmpty()) return;
    TIniFile ini(iniPath_);
    int key = 0;
    if (!curFileName_.isEmpty()) ini.WriteString(iniTopName_, iniSubName_ + QString::number(key++), curFileName_);
    for (TQOpenFileMenuItem* item : Items()) {
        if (key >= kStoredKeys) break;
        ini.WriteString(iniTopName_, iniSubName_ + QString::number(key++), item->FileName());
    }
    while (key < kStoredKeys) ini.WriteString(iniTopName_, iniSubName_ + QString::number(key++), QString());
}
