/*
 * A modal dialog for editing the path of the template file that new documents start from. It has a
 * line edit, a browse button that fills the edit from a file chooser, and OK and Cancel buttons.
 * ShowSetBiaoShuMode builds the dialog on the stack, seeds the edit with the given path, runs it,
 * and returns the edit's text only when OK accepted it.
 */
#include "setbiaoshumode.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tenderkit {

TFrm_SetBiaoShuMode::TFrm_SetBiaoShuMode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frm_SetBiaoShuMode"));
    setWindowTitle(QStringLiteral("设置新建标书模板文件"));
    // setWindowFlags replaces the flags passed through the QDialog constructor, leaving a title
    // and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setFamily(QStringLiteral("宋体"));
    setFont(f);

    auto* label = new QLabel(QStringLiteral("标书模板文件"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setMinimumWidth(320);
    BrowseButton = new QPushButton(QStringLiteral("..."), this);
    BrowseButton->setFixedWidth(28);
    OKButton = new QPushButton(QStringLiteral("确认"), this);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    connect(BrowseButton, &QPushButton::clicked, this, &TFrm_SetBiaoShuMode::browse);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(Edit1, 1);
    row->addWidget(BrowseButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrm_SetBiaoShuMode::browse() {
    QFileDialog dlg(this, QStringLiteral("打开"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters({QStringLiteral("标书文件(*.DBK)"), QStringLiteral("标书模板文件(*.DMK)")});
    dlg.selectNameFilter(QStringLiteral("标书模板文件(*.DMK)"));
    dlg.setDefaultSuffix(QStringLiteral("DMK"));
    // Both filters stay on offer, so a .DBK file may be chosen as well. Cancel leaves the old text
    // in place.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) Edit1->setText(dlg.selectedFiles().front());
}

std::optional<QString> ShowSetBiaoShuMode(QWidget* parent, const QString& path) {
    TFrm_SetBiaoShuMode dialog(parent);
    dialog.Edit1->setText(path);
    // Closing the window counts as Cancel. OK returns the text even when it is empty or unchanged.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Edit1->text();
}

}  // namespace tenderkit
