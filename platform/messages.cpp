#include "messages.h"

#include <QHash>
#include <QStringList>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {
namespace {

// The engine's message forms and their Chinese. In the English, %s stands for a name or value
// (quoted from the file as it may be) and %m for a nested message, itself put in Chinese; the
// Chinese takes them as %1, %2 in the same order.
struct Form {
    const char* english;
    const char* chinese;
};
const Form kForms[] = {
    // Component streams.
    {"Invalid stream format", "文件格式无效"},
    {"Stream read error", "读取数据出错，数据不完整"},
    {"Stream write error", "写入数据出错"},
    {"Class %s not found", "文件中有本程序不认识的对象类型\n（类名：“%1”）"},
    {"Invalid property path", "属性路径无效"},
    {"Invalid property value", "属性值无效"},
    {"Property is read-only", "属性是只读的"},
    {"Property does not exist", "属性不存在"},
    {"Error reading %s: %m", "读取%1时出错：%2"},  // %1: what kObjects calls the object
    {"A component named %s already exists", "名为“%1”的组件已经存在"},
    {"A class named %s already exists", "名为“%1”的类已经存在"},
    {"Cannot assign a %s to a %s", "不能把 %1 赋给 %2"},
    {"List index out of bounds (%s)", "列表索引越界（%1）"},
    // File streams.
    {"Cannot create file \"%s\". %m", "无法创建文件“%1”。%2"},
    {"Cannot open file \"%s\". %m", "无法打开文件“%1”。%2"},
    // Graphics.
    {"Unknown picture file extension (.%s)", "不能识别的图片文件扩展名（.%1）"},
    {"Unknown picture file extension", "不能识别的图片文件扩展名"},
    {"Bitmap image is not valid", "位图图像无效"},
    {"Icon image is not valid", "图标图像无效"},
    {"Metafile is not valid", "图元文件无效"},
    // Conversions.
    {"'%s' is not a valid integer value", "“%1”不是有效的整数"},
    {"'%s' is not a valid floating point value", "“%1”不是有效的实数"},
    {"'%s' is not a valid date and time", "“%1”不是有效的日期和时间"},
};

// The classes of the programs' files, as a person calls what they hold: a reading error names
// these instead of the class.
const Form kObjects[] = {
    {"TQMRNetwork", "网络图"},      {"TNodeItem", "节点"},          {"TWorkItem", "工作"},
    {"TQMRBiaoShu", "标书"},        {"TQMRTreeDoc", "文档"},        {"TDocFileItem", "章节"},
    {"TBiaoShuInfo", "标书设置"},   {"TBiaoShuInfoCom", "标书设置"}, {"TBasicInfo", "工程基本信息"},
    {"TSysVarItem", "文档变量"},    {"TQmrPageSetup", "页面设置"},  {"TQmrWordFont", "字体"},
    {"TBiaoShuIni", "标书缺省设置"}, {"TBiaoShuIniItem", "标书缺省设置"},
    {"TBSystemSet", "模板列表"},    {"TSysSetItem", "模板"},        {"TLegendFiles", "图例库"},
    {"TLegendItem", "图例"},        {"TPicture", "图片"},           {"TFont", "字体"},
    {"TStrings", "文字"},
};

// The form of a reading error; nested ones are read as one chain.
const char* const kReadingForm = "Error reading %s: %m";

// The system's texts for failed file operations (what a file's errorString() says).
const Form kSystemTexts[] = {
    {"No such file or directory", "文件或文件夹不存在"},
    {"Permission denied", "没有访问权限"},
    {"Is a directory", "这是一个文件夹"},
    {"Not a directory", "路径中有一项不是文件夹"},
    {"No space left on device", "磁盘空间不足"},
    {"Read-only file system", "磁盘是只读的"},
    {"File name too long", "文件名太长"},
    {"Too many open files", "打开的文件太多"},
    {"File exists", "文件已经存在"},
    {"File too large", "文件太大"},
    {"Disk quota exceeded", "超出了磁盘配额"},
    {"Input/output error", "读写设备出错"},
    {"Unknown error", "未知错误"},
};

struct Token {
    QString literal;  // empty for a placeholder
    char kind = 0;    // 's' or 'm' for a placeholder
};

struct Pattern {
    std::vector<Token> tokens;
    QString chinese;
    bool reading = false;  // kReadingForm
};

std::vector<Pattern> compile(std::initializer_list<const Form*> tables, std::initializer_list<size_t> sizes) {
    std::vector<Pattern> out;
    auto size = sizes.begin();
    for (const Form* table : tables) {
        for (size_t i = 0; i < *size; ++i) {
            Pattern p;
            p.chinese = QString::fromUtf8(table[i].chinese);
            p.reading = std::strcmp(table[i].english, kReadingForm) == 0;
            const QString e = QString::fromUtf8(table[i].english);
            QString literal;
            for (qsizetype k = 0; k < e.size(); ++k) {
                if (e[k] == u'%' && k + 1 < e.size() && (e[k + 1] == u's' || e[k + 1] == u'm')) {
                    if (!literal.isEmpty()) p.tokens.push_back({literal, 0});
                    literal.clear();
                    p.tokens.push_back({QString(), char(e[k + 1].unicode())});
                    ++k;
                } else {
                    literal += e[k];
                }
            }
            if (!literal.isEmpty()) p.tokens.push_back({literal, 0});
            out.push_back(std::move(p));
        }
        ++size;
    }
    return out;
}

const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> all =
        compile({kForms, kSystemTexts}, {std::size(kForms), std::size(kSystemTexts)});
    return all;
}

// Control and format characters shown as "?"; a message's own line breaks (the platform's
// texts break lines with "\r" too) stay where keepBreaks says.
QString visible(const QString& text, bool keepBreaks = false) {
    QString out = text;
    for (QChar& c : out) {
        if (c == u'\t') c = u' ';
        else if (keepBreaks && c == u'\r') continue;
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = u'?';
    }
    return out;
}

class Translator {
public:
    // The Chinese of text when it is one of the forms.
    std::optional<QString> form(const QString& text) {
        if (auto it = memo_.constFind(text); it != memo_.constEnd()) return *it;
        std::optional<QString> result;
        for (const Pattern& p : patterns()) {
            // A nested message that is itself a form decides where a name ends; only without
            // such a reading does the first one stand.
            QStringList args;
            if (match(p, text, 0, 0, args, true) || (args.clear(), match(p, text, 0, 0, args, false))) {
                result = fill(p, args);
                break;
            }
        }
        memo_.insert(text, result);
        return result;
    }

private:
    bool match(const Pattern& p, const QString& text, size_t token, qsizetype pos, QStringList& args,
               bool nestedMustBeForms) {
        if (token == p.tokens.size()) return pos == text.size();
        const Token& t = p.tokens[token];
        if (t.kind == 0) {
            if (QStringView(text).mid(pos).startsWith(t.literal))
                return match(p, text, token + 1, pos + t.literal.size(), args, nestedMustBeForms);
            return false;
        }
        const bool last = token + 1 == p.tokens.size();
        const QString next = last ? QString() : p.tokens[token + 1].literal;
        for (qsizetype end = last ? text.size() : text.indexOf(next, pos); end >= 0;
             end = last ? -1 : text.indexOf(next, end + 1)) {
            const QString arg = text.mid(pos, end - pos);
            if (t.kind == 'm' && nestedMustBeForms && !form(arg)) continue;
            args << arg;
            if (match(p, text, token + 1, end, args, nestedMustBeForms)) return true;
            args.removeLast();
        }
        return false;
    }

    // "Error reading A.B: Error reading C.D: <message>": first what could not be read, in the
    // words of kObjects, and the innermost message in Chinese; then, as a detail line, the
    // places the engine names (class or object, and property).
    QString reading(const Pattern& p, const QString& place, const QString& nested) {
        QStringList places{place};
        QString inner = nested;
        for (QStringList a;
             match(p, inner, 0, 0, a, true) || (a.clear(), match(p, inner, 0, 0, a, false)); a.clear()) {
            places << a[0];
            inner = a[1];
        }
        QStringList nouns;
        for (const QString& at : places) {
            const QString object = at.left(at.lastIndexOf(u'.'));
            for (const Form& f : kObjects) {
                if (object != QLatin1String(f.english)) continue;
                const QString noun = QString::fromUtf8(f.chinese);
                if (nouns.isEmpty() || nouns.back() != noun) nouns << noun;
            }
        }
        QStringList shown;
        for (const QString& at : places) shown << visible(at);
        return p.chinese.arg(nouns.isEmpty() ? QStringLiteral("数据") : nouns.join(QStringLiteral("中的")),
                             form(inner).value_or(visible(inner))) +
               QStringLiteral("\n（出错位置：%1）").arg(shown.join(QStringLiteral(" > ")));
    }

    QString fill(const Pattern& p, const QStringList& args) {
        if (p.reading) return reading(p, args[0], args[1]);
        QStringList values;
        for (const Token& t : p.tokens) {
            if (t.kind == 0) continue;
            const QString& arg = args[values.size()];
            values << (t.kind == 'm' ? form(arg).value_or(visible(arg)) : visible(arg));
        }
        // One pass, so a value holding "%2" stays as it is.
        QString out;
        const QString& c = p.chinese;
        for (qsizetype i = 0; i < c.size(); ++i) {
            if (c[i] == u'%' && i + 1 < c.size() && c[i + 1].isDigit()) {
                out += values.value(c[i + 1].digitValue() - 1);
                ++i;
            } else {
                out += c[i];
            }
        }
        return out;
    }

    QHash<QString, std::optional<QString>> memo_;
};

// A line that ends in the system's text for a failed file operation, after a separator.
std::optional<QString> withSystemText(const QString& line) {
    for (const Form& f : kSystemTexts) {
        const QString english = QString::fromUtf8(f.english);
        if (!line.endsWith(english) || line.size() == english.size()) continue;
        const QChar before = line[line.size() - english.size() - 1];
        if (before == u' ' || before == u':' || before == u'：' || before == u'。')
            return line.left(line.size() - english.size()) + QString::fromUtf8(f.chinese);
    }
    return std::nullopt;
}

}  // namespace

QString EngineMessageText(const QString& message) {
    Translator t;
    return t.form(message).value_or(visible(message));
}

QString ChineseMessage(const QString& text) {
    Translator t;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        const bool crlf = line.endsWith(u'\r');
        if (crlf) line.chop(1);
        if (auto chinese = t.form(line)) line = *chinese;
        else if (auto tail = withSystemText(line)) line = visible(*tail, true);
        else line = visible(line, true);
        if (crlf) line += u'\r';
    }
    return lines.join(u'\n');
}

}  // namespace platform
