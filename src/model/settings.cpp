/*
 * Holds the settings as one YAML mapping and turns its entries into typed values and back. load()
 * reads the file under a size bound and hands the bytes to parse(), which stores the tree in _root
 * only after its checks; when either fails, the mapping is left empty and the getters give their
 * defaults. Getters look into _root at the time of the call and treat a value of the wrong type as
 * absent. Setters put new nodes into the same tree, so entries the program does not know stay in
 * it. save() and serialize() write that tree, leaving entries out if the text exceeds the limit.
 */
#include "settings.h"

#include "filename.h"
#include "regularfile.h"
#include "safefilewriter.h"
#include "yamlreader.h"
#include "yamlresolver.h"
#include "yamlwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>

// load() puts this last, after the number if there is one, so the name of a file set aside ends in
// it either way.
const QString Settings::unreadablesuffix = QStringLiteral(".unreadable");

namespace {

const QString showwallmenustringkey = QStringLiteral("showWallMenuString");
const QString windowsizekey = QStringLiteral("windowSize");
const QString customcolorkey = QStringLiteral("customColor");
const QString zoomkey = QStringLiteral("zoom");
const QString exportoptionskey = QStringLiteral("exportOptions");
const QString recentfileskey = QStringLiteral("recentFiles");
const QString binarytag = QStringLiteral("tag:yaml.org,2002:binary");

// The keys the program reads; when the file would grow too large, the
// values of other keys are left out first.
bool knownkey(const YamlNode::Ptr &key)
{
    // A key that a getter starts to read belongs in this set too; otherwise its value is among the
    // first left out of a file that is too large.
    static const QSet<QString> known = {showwallmenustringkey,
                                        windowsizekey,
                                        customcolorkey,
                                        zoomkey,
                                        exportoptionskey,
                                        recentfileskey,
                                        QStringLiteral("autosaveSeconds"),
                                        QStringLiteral("projectUrl"),
                                        QStringLiteral("releaseFeedUrl"),
                                        QStringLiteral("checkForUpdates")};
    return key && key->isscalar() && known.contains(key->value);
}

// The constant false lets a caller report and return in one statement; reason may be null.
bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

// Text without a document: blank lines and comments only.
bool blank(const QByteArray &text)
{
    // A UTF-8 byte order mark is three bytes long and is not content, so the scan starts behind
    // it.
    int i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Set from a # to the end of its line. No check is needed that the # starts a word: other text
    // before it would already have returned false. So "# a\n \t" is blank, while "---" is not.
    bool comment = false;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\n' || c == '\r')
            comment = false;
        else if (c == '#')
            comment = true;
        else if (!comment && c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// The types of the YAML 1.1 tag repository; any other tag names a type of
// some application and makes the file unusable here.
bool standardtag(const QString &tag)
{
    static const QSet<QString> standard = {
        QStringLiteral("str"),   QStringLiteral("int"),    QStringLiteral("float"),
        QStringLiteral("bool"),  QStringLiteral("null"),   QStringLiteral("timestamp"),
        QStringLiteral("merge"), QStringLiteral("value"),  QStringLiteral("map"),
        QStringLiteral("seq"),   QStringLiteral("omap"),   QStringLiteral("pairs"),
        QStringLiteral("set"),   QStringLiteral("binary"), QStringLiteral("yaml")};
    static const QString prefix = QStringLiteral("tag:yaml.org,2002:");
    // No tag at all, or the bare "!" that names no type, leaves nothing to object to.
    if (tag.isEmpty() || tag == QLatin1String("!"))
        return true;
    // The part after the prefix must match a whole name: "tag:yaml.org,2002:int" leaves "int" and
    // passes, "tag:yaml.org,2002:int2" leaves "int2" and does not.
    return tag.startsWith(prefix) && standard.contains(tag.mid(prefix.size()));
}

bool onlystandardtags(const YamlNode::Ptr &root)
{
    // A node that can be reached twice, or from itself, is looked at once; without this a cycle
    // would keep the loop running. The raw pointers stay valid because root holds the tree
    // meanwhile.
    QSet<const YamlNode *> seen;
    // The explicit stack keeps deep nesting off the call stack. The order of the visits does not
    // matter, as one bad tag decides the result.
    QVector<const YamlNode *> pending{root.get()};
    while (!pending.isEmpty()) {
        const YamlNode *node = pending.takeLast();
        if (!node || seen.contains(node))
            continue;
        seen.insert(node);
        if (!standardtag(node->tag))
            return false;
        for (const auto &item : node->items)
            pending.append(item.get());
        for (const auto &pair : node->pairs) {
            pending.append(pair.first.get());
            pending.append(pair.second.get());
        }
    }
    return true;
}

// Accepts a null node, so the result of a get() can be passed in unchecked. The type compared is
// the resolved one, not just a tag written in the file.
bool isscalarof(const YamlNode::Ptr &node, const QString &type)
{
    return node && node->isscalar() && node->resolvedtag() == type;
}

std::optional<int> positiveint(const YamlNode::Ptr &node)
{
    if (!isscalarof(node, YamlResolver::inttag))
        return std::nullopt;
    const auto value = YamlResolver::toint(node->value);
    // The range is checked before the cast below, which would otherwise cut a large number down to
    // some unrelated int. Zero counts as unusable, like a negative number.
    if (!value || *value <= 0 || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

// Plain style matters here and in booleannode(): in quotes the value would read back as text, and
// the getters would ignore it.
YamlNode::Ptr integernode(qint64 value)
{
    return YamlNode::scalar(QString::number(value), YamlNode::Style::Plain);
}

YamlNode::Ptr booleannode(bool value)
{
    return YamlNode::scalar(value ? QStringLiteral("true") : QStringLiteral("false"),
                            YamlNode::Style::Plain);
}

YamlEmitter::Options fileoptions()
{
    // UTF-8 text, as the reader reads it: an escape (\u65E5) takes twice the
    // bytes of the character, and the file must stay within the reader's limit.
    YamlEmitter::Options options;
    options.unicode = true;
    return options;
}

// The temporary mapping shares the nodes of pairs and copies none of their content. Given a single
// pair, it serves to measure what that entry takes up in the file.
QByteArray writemapping(const QVector<QPair<YamlNode::Ptr, YamlNode::Ptr>> &pairs,
                        QString *error = nullptr)
{
    auto mapping = YamlNode::mapping();
    mapping->pairs = pairs;
    return YamlWriter::write(mapping, fileoptions(), error);
}

// The entries that fit within the limit: the values of unknown keys go
// first, the largest first, then those of known keys the same way.
QByteArray writewithinlimit(const YamlNode::Ptr &root, QStringList *dropped, QString *error)
{
    QByteArray text = YamlWriter::write(root, fileoptions(), error);
    if (text.size() <= Settings::maxbytes)
        return text;
    // Entries are left out of this copy of the list, not of root, so the settings in memory keep
    // the values that the file loses.
    auto pairs = root->pairs;
    struct Entry
    {
        // The position in pairs, since sorting the entries loses it.
        int index;
        bool known;
        qint64 size;
    };
    QVector<Entry> entries;
    entries.reserve(pairs.size());
    for (int i = 0; i < pairs.size(); ++i)
        entries.append({i, knownkey(pairs.at(i).first), writemapping({pairs.at(i)}).size()});
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // Unknown keys sort before known ones, then larger before smaller: unknown 10, known 500
        // and unknown 300 become 300, 10, 500.
        return a.known != b.known ? !a.known : a.size > b.size;
    });
    // The entries are written one after the other: their sizes add up to
    // about the whole, which is then written and measured again.
    qint64 total = 0;
    for (const Entry &entry : entries)
        total += entry.size;
    QVector<bool> keep(pairs.size(), true);
    for (const Entry &entry : entries) {
        // The estimate is tested before the next entry is dropped. With a limit of 100 and sizes
        // 70, 50 and 20, the total of 140 drops the 70; the next turn finds 70 left and writes the
        // other two. If the real text is still too long, dropping goes on from there.
        if (total <= Settings::maxbytes) {
            QVector<QPair<YamlNode::Ptr, YamlNode::Ptr>> kept;
            // Going through pairs instead of entries keeps the order the entries have in the file.
            for (int i = 0; i < pairs.size(); ++i)
                if (keep.at(i))
                    kept.append(pairs.at(i));
            text = writemapping(kept, error);
            if (text.size() <= Settings::maxbytes)
                return text;
        }
        keep[entry.index] = false;
        total -= entry.size;
        if (dropped)
            *dropped << (pairs.at(entry.index).first ? pairs.at(entry.index).first->value
                                                     : QString());
    }
    // Reached once the last entry has been dropped too: what remains is an empty mapping.
    return writemapping({}, error);
}

} // namespace

Settings::Settings()
{
    clear();
}

// The getters and setters call through _root without a null check, so it must point to a mapping
// from the constructor on.
void Settings::clear()
{
    _root = YamlNode::mapping();
}

bool Settings::parse(const QByteArray &text, QString *reason)
{
    // Cleared first, so that each early return below, successful or not, leaves an empty mapping
    // and nothing of an earlier file.
    clear();
    if (blank(text))
        return true;
    const auto result = YamlReader::read(text);
    if (!result)
        return fail(reason, result.error);
    // A document whose only content is null counts as empty settings, not as an error.
    if (isscalarof(result.root, YamlResolver::nulltag))
        return true;
    if (!result.root->ismapping())
        return fail(reason, QStringLiteral("設定の対応付け (キー: 値) ではありません"));
    if (!onlystandardtags(result.root))
        return fail(reason, QStringLiteral("YAML の標準にない型のタグがあります"));
    _root = result.root;
    // The switch is written as true or false; anything else counts as absent.
    if (const auto show = _root->get(showwallmenustringkey)) {
        // A value that YamlResolver takes for a boolean is stored again as true or false, whatever
        // its spelling was.
        const auto value = isscalarof(show, YamlResolver::booltag)
                               ? YamlResolver::tobool(show->value)
                               : std::nullopt;
        if (value)
            _root->set(showwallmenustringkey, booleannode(*value));
        else
            _root->remove(showwallmenustringkey);
    }
    return true;
}

// The counterpart of save() for callers that want the text: it reports the keys left out, but no
// emitter error.
QByteArray Settings::serialize(QStringList *dropped) const
{
    return writewithinlimit(_root, dropped, nullptr);
}

bool Settings::load(const QString &path, QString *problem, bool setaside)
{
    clear();
    // Reset at each load, so that an earlier file that could not be set aside does not affect this
    // one.
    _savable = true;
    // A missing file is no problem to report: the settings just start from the defaults.
    if (!QFileInfo::exists(path))
        return true;
    QByteArray text;
    QString reason;
    // The bound is the one writewithinlimit() keeps to, so a file written by save() is not refused
    // here for its size.
    if (RegularFile::read(path, maxbytes, &text, &reason) && parse(text, &reason))
        return true;
    clear();
    const QString shown = QDir::toNativeSeparators(path);
    // Without setaside the file stays under its name and _savable stays true.
    if (!setaside)
        return fail(problem, QStringLiteral("設定ファイル「%1」を読めません: %2\n"
                                            "既定の設定で始めます。")
                                 .arg(shown, reason));
    QString aside = path + unreadablesuffix;
    // Looks for a free name: for "a.yaml" it tries "a.yaml.unreadable", then
    // "a.yaml.2.unreadable", "a.yaml.3.unreadable" and so on. exists() follows links and is false
    // for a dangling one, which still occupies the name; hence the second test.
    for (int n = 2; QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".%1").arg(n) + unreadablesuffix;
    if (QFile::rename(path, aside))
        return fail(problem, QStringLiteral("設定ファイル「%1」を読めません: %2\n"
                                            "消さずに「%3」として残し、既定の設定で始めます。")
                                 .arg(shown, reason, QDir::toNativeSeparators(aside)));
    // Left where it is, it must not be replaced by the defaults at the close.
    _savable = false;
    return fail(problem, QStringLiteral("設定ファイル「%1」を読めません: %2\n"
                                        "名前を変えられないため、そのまま残します。"
                                        "既定の設定で始め、今回の設定は保存しません。")
                             .arg(shown, reason));
}

bool Settings::save(const QString &path, QString *error) const
{
    QString emittererror;
    const QByteArray text = writewithinlimit(_root, nullptr, &emittererror);
    // Stops before the file is touched, so an emitter error leaves the old settings file in place.
    if (!emittererror.isEmpty()) {
        if (error)
            *error = QStringLiteral("設定を書き出せません: %1").arg(emittererror);
        return false;
    }
    // With the default link mode, a settings file that is a symbolic link stays one, and the file
    // it points to is replaced.
    return SafeFileWriter::write(path, text, error);
}

bool Settings::showwallmenustring() const
{
    return boolean(showwallmenustringkey, false);
}

void Settings::setshowwallmenustring(bool show)
{
    _root->set(showwallmenustringkey, booleannode(show));
}

// Both sides must be positive integers; with only one usable, the size as a whole counts as
// absent.
std::optional<QSize> Settings::windowsize() const
{
    const auto size = _root->get(windowsizekey);
    if (!size || !size->ismapping())
        return std::nullopt;
    const auto width = positiveint(size->get(QStringLiteral("width")));
    const auto height = positiveint(size->get(QStringLiteral("height")));
    if (!width || !height)
        return std::nullopt;
    return QSize(*width, *height);
}

// Nothing is checked here: a size with a zero or negative side is stored, but windowsize() then
// reports none.
void Settings::setwindowsize(const QSize &size)
{
    auto mapping = YamlNode::mapping();
    mapping->set(QStringLiteral("width"), integernode(size.width()));
    mapping->set(QStringLiteral("height"), integernode(size.height()));
    _root->set(windowsizekey, mapping);
}

std::optional<int> Settings::zoom() const
{
    return positiveint(_root->get(zoomkey));
}

void Settings::setzoom(int percent)
{
    _root->set(zoomkey, integernode(percent));
}

QMap<int, QString> Settings::customcolor() const
{
    QMap<int, QString> colors;
    const auto mapping = _root->get(customcolorkey);
    if (!mapping || !mapping->ismapping())
        return colors;
    for (const auto &pair : mapping->pairs) {
        // Colours have to be text: an unquoted 112233 would resolve to an integer and be skipped,
        // which is why setcustomcolor() quotes them. The text itself is not checked for being a
        // colour.
        if (!isscalarof(pair.first, YamlResolver::inttag) ||
            !isscalarof(pair.second, YamlResolver::strtag))
            continue;
        const auto slot = YamlResolver::toint(pair.first->value);
        // Slot 0 is valid, so positiveint() would not do here. If two keys give the same number,
        // the later pair wins.
        if (slot && *slot >= 0 && *slot <= std::numeric_limits<int>::max())
            colors.insert(int(*slot), pair.second->value);
    }
    return colors;
}

// Tells a stored but empty set of colours from none at all; customcolor() returns an empty map for
// both.
bool Settings::hascustomcolor() const
{
    const auto mapping = _root->get(customcolorkey);
    return mapping && mapping->ismapping();
}

void Settings::setcustomcolor(const QMap<int, QString> &colors)
{
    auto mapping = YamlNode::mapping();
    for (auto it = colors.constBegin(); it != colors.constEnd(); ++it)
        mapping->pairs.append(
            {integernode(it.key()), YamlNode::scalar(it.value(), YamlNode::Style::SingleQuoted)});
    _root->set(customcolorkey, mapping);
}

int Settings::autosaveseconds() const
{
    const auto node = _root->get(QStringLiteral("autosaveSeconds"));
    if (!isscalarof(node, YamlResolver::inttag))
        return 60;
    const auto value = YamlResolver::toint(node->value);
    // The range is 0 to 86400, both included. A value outside it is not clamped but replaced:
    // 90000 gives 60. Zero is passed on as it is.
    return value && *value >= 0 && *value <= 24 * 60 * 60 ? int(*value) : 60;
}

QStringList Settings::recentfiles() const
{
    QStringList paths;
    const auto list = _root->get(recentfileskey);
    if (!list || !list->issequence())
        return paths;
    for (const auto &item : list->items) {
        // Counts the paths accepted so far, so unusable items in the list do not use up places.
        if (paths.size() == maxrecentfiles)
            break;
        if (isscalarof(item, YamlResolver::strtag) && !item->value.isEmpty())
            paths << item->value;
        else if (isscalarof(item, binarytag)) {
            // Undoes what setrecentfiles() does for names that have no text form. fromBase64()
            // skips characters outside its alphabet, so line breaks within the value do no harm.
            const QByteArray bytes = QByteArray::fromBase64(item->value.toLatin1());
            if (!bytes.isEmpty())
                paths << FileName::decode(bytes);
        }
    }
    return paths;
}

void Settings::setrecentfiles(const QStringList &paths)
{
    auto list = YamlNode::sequence();
    for (const QString &path : paths.mid(0, maxrecentfiles)) {
        // If display() leaves the path unchanged, the text stands for it exactly; otherwise its
        // encoded bytes are stored under the binary tag.
        if (FileName::display(path) == path)
            // Quoted: a path such as "true" or "123" stays a text.
            list->items.append(YamlNode::scalar(path, YamlNode::Style::SingleQuoted));
        else
            // Bytes that are not UTF-8 have no text to stand for them.
            list->items.append(
                YamlNode::scalar(QString::fromLatin1(FileName::encode(path).toBase64()),
                                 YamlNode::Style::Plain, binarytag));
    }
    _root->set(recentfileskey, list);
}

namespace {

bool booleanof(const YamlNode::Ptr &node, bool fallback)
{
    if (!isscalarof(node, YamlResolver::booltag))
        return fallback;
    return YamlResolver::tobool(node->value).value_or(fallback);
}

} // namespace

ExportOptions Settings::exportoptions() const
{
    ExportOptions options;
    const auto mapping = _root->get(exportoptionskey);
    if (!mapping || !mapping->ismapping())
        return options;
    // A missing, zero or negative scale keeps the default of ExportOptions; only a positive one is
    // clamped to the allowed range.
    if (const auto scale = positiveint(mapping->get(QStringLiteral("scale"))))
        options.scale = std::clamp(*scale, ExportOptions::minscale, ExportOptions::maxscale);
    options.rulers = booleanof(mapping->get(QStringLiteral("rulers")), false);
    options.notes = booleanof(mapping->get(QStringLiteral("notes")), false);
    return options;
}

// Stored in the same mapping as the export options but not a member of ExportOptions, hence a
// getter of its own. It is true unless the file holds a boolean that says otherwise.
bool Settings::printfittopage() const
{
    const auto mapping = _root->get(exportoptionskey);
    if (!mapping || !mapping->ismapping())
        return true;
    return booleanof(mapping->get(QStringLiteral("fitToPage")), true);
}

void Settings::setexportoptions(const ExportOptions &options, bool fittopage)
{
    // The mapping is built anew, so the page fitting has to be passed along with the options or it
    // would be lost.
    auto mapping = YamlNode::mapping();
    mapping->set(QStringLiteral("fitToPage"), booleannode(fittopage));
    mapping->set(QStringLiteral("notes"), booleannode(options.notes));
    mapping->set(QStringLiteral("rulers"), booleannode(options.rulers));
    mapping->set(QStringLiteral("scale"), integernode(options.scale));
    _root->set(exportoptionskey, mapping);
}

// A value that resolves to another type, such as an unquoted 123, gives the fallback, not its
// characters.
QString Settings::text(const QString &key, const QString &fallback) const
{
    const auto node = _root->get(key);
    return isscalarof(node, YamlResolver::strtag) ? node->value : fallback;
}

void Settings::settext(const QString &key, const QString &value)
{
    // Quoted, so that no text reads back as a number or a boolean.
    _root->set(key, YamlNode::scalar(value, YamlNode::Style::SingleQuoted));
}

void Settings::setboolean(const QString &key, bool value)
{
    _root->set(key, booleannode(value));
}

bool Settings::boolean(const QString &key, bool fallback) const
{
    const auto node = _root->get(key);
    if (!isscalarof(node, YamlResolver::booltag))
        return fallback;
    return YamlResolver::tobool(node->value).value_or(fallback);
}

Settings &config()
{
    // Built at the first call and shared by all callers; it holds defaults until load() or parse()
    // fills it.
    static Settings settings;
    return settings;
}

QString &configfilename()
{
    // Empty until a caller assigns to the returned reference. load() and save() do not look at it:
    // they take their path as an argument.
    static QString filename;
    return filename;
}
