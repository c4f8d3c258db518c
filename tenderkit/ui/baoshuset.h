#pragma once
// The document settings dialog: overview data, chapter and body fonts, document variables and
// page setup of one TBiaoShuInfo (a document's or the defaults), with lengths in centimetres.
// It writes back only on OK, through the settings' setters in a fixed order.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QFileSystemModel;
class QTreeView;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class TBiaoShuInfo;
class TQmrWordFont;

namespace tenderkit {

// Points per centimetre of the page-setup fields.
constexpr double kPointsPerCm = 28.35;

// Digits and points of the text, read as a single-precision number; the rest of the text
// falls away, and a second point ends the number.
float ReadDigits(const QString& text);
// Centimetre text to points, rounded half up to two decimals, in single precision.
float CmTextToPoints(const QString& text);
// Number text rounded half up to two decimals, in single precision.
float TextToFloat2(const QString& text);
// Points shown as centimetres with at most two decimals and no trailing zeros ("#.##").
QString PointsToCmText(double points);
// The fixed date format of the overview page, for showing and reading.
inline constexpr const char* kDateFormat = "yyyy-MM-dd";

struct ColorEntry {
    const char* text;
    int code;       // ColorIndex
    unsigned rgb;   // 0x00BBGGRR
};
const std::vector<ColorEntry>& ColorTable();

struct PaperEntry {
    const char* text;
    int code;  // PaperSize
    const char* width;   // centimetres as shown; empty for the custom entry
    const char* height;
};
const std::vector<PaperEntry>& PaperTable();
constexpr int kCustomPaper = 41;

class TFrmBaoshuSet : public QDialog {
    Q_OBJECT
public:
    // fontNames: the installed fonts (tests pass their own list).
    explicit TFrmBaoshuSet(QWidget* parent = nullptr, std::optional<QStringList> fontNames = std::nullopt);

    void LoadSettings(const TBiaoShuInfo& info);
    void StoreSettings(TBiaoShuInfo& info);
    // A font size the word processor would refuse: a warning naming the page and the field,
    // which gets the focus; false then, and OK keeps the dialog open.
    bool CheckFields();
    void accept() override;

    // Handlers.
    void ComboBox2Click();
    void rdbOrientation0Click();
    void SpeedButton1Click();  // folder
    void SpeedButton2Click();  // password
    // Enter in the variable grid: next cell, next row, or a new row.
    void GridEnter();
    // Ctrl+Delete in the variable grid: the current row goes.
    void GridDeleteRow();
    // Moves a variable row (data row indexes, 0 = first row below the header).
    void MoveGridRow(int from, int to);

    // Folder and password choosers; tests replace them.
    std::function<std::optional<QString>(QWidget*)> SelectFolder;
    std::function<std::optional<QString>(QWidget*)> InputNewPassword;

    QTabWidget* PageControl1;
    // Overview.
    QRadioButton* rdgFileType[2];
    QLineEdit *edtProjectName, *edtCompileMen, *edtSavePath, *edtCompileUnit, *edtPassWord, *edtCreateDate,
        *edtEditDate;
    QPlainTextEdit* memRemark;
    // Chapters and document: index 0 chapter font, 1 document font.
    struct FontGroup {
        QListWidget* names;
        QLineEdit* size;
        QComboBox* color;
        QCheckBox *bold, *italic, *engrave, *emboss, *shadow, *underline, *strike, *doubleStrike;
    } fonts[2];
    QComboBox* cmbChapterAlignment;
    QCheckBox *chbAutoCreateChapter, *chbSetDocFont, *chbAutoReplace;
    // Variables: header labels stand for the grid's fixed row.
    QTableWidget* StringGrid1;
    // Page setup.
    QComboBox* ComboBox2;
    QLineEdit *edtPageWidth, *edtPageHeight, *edtTopMargin, *edtBottomMargin, *edtLeftMargin, *edtRightMargin;
    QRadioButton *rdbOrientation0, *rdbOrientation1;
    QLabel *Image1, *Image2;

    // Rows of the grid counting its fixed header row, as the grid counts them.
    int GridRowCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildOverview();
    QWidget* buildFontPage(int which);
    QWidget* buildVariables();
    QWidget* buildPageSetup();
    void loadFont(int which, const TQmrWordFont& font);
    void storeFont(int which, TQmrWordFont& font);
    QStringList fontNames_;
    double createDate_ = 0, editDate_ = 0;
};

// Shows the dialog on the settings; true when OK stored them.
bool EditDocumentSettings(TBiaoShuInfo& info, QWidget* parent = nullptr);

// Takes a new password twice; the text after OK.
class TFrm_PassWord : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_PassWord(QWidget* parent = nullptr);
    void BitBtn1Click();
    QLineEdit *Edit1, *Edit2;
};
std::optional<QString> InputNewPassword(QWidget* parent = nullptr);

// Picks a folder; its full path after OK.
class TFrm_PathDLG : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_PathDLG(QWidget* parent = nullptr);
    QString SelectedPath() const;
    void SetSelectedPath(const QString& path);

private:
    QComboBox* drives_;
    QTreeView* folders_;
    QFileSystemModel* model_;
};
std::optional<QString> SelectFolder(QWidget* parent = nullptr);

}  // namespace tenderkit
