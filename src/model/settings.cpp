#include "settings.h"

#include "regularfile.h"
#include "safefilewriter.h"
#include "yamlreader.h"
#include "yamlresolver.h"
#include "yamlwriter.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

const QString showwallmenustringkey = QStringLiteral("showWallMenuString");
const QString windowsizekey = QStringLiteral("windowSize");
const QString customcolorkey = QStringLiteral("customColor");
const QString zoomkey = QStringLiteral("zoom");
const QString exportoptionskey = QStringLiteral("exportOptions");

// The program writes a few hundred bytes; a larger file is not its own.
constexpr qint64 maxsettingsbytes = qint64(1) << 20;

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
    if (tag.isEmpty() || tag == QLatin1String("!"))
        return true;
    return tag.startsWith(prefix) && standard.contains(tag.mid(prefix.size()));
}

bool onlystandardtags(const YamlNode::Ptr &root)
{
    QSet<const YamlNode *> seen;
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

bool isscalarof(const YamlNode::Ptr &node, const QString &type)
{
    return node && node->isscalar() && node->resolvedtag() == type;
}

std::optional<int> positiveint(const YamlNode::Ptr &node)
{
    if (!isscalarof(node, YamlResolver::inttag))
        return std::nullopt;
    const auto value = YamlResolver::toint(node->value);
    if (!value || *value <= 0 || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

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
    YamlEmitter::Options options;
    // Everything outside ASCII is escaped, so the file reads the same in any
    // encoding an editor may guess.
    options.unicode = false;
    return options;
}

} // namespace

Settings::Settings()
{
    clear();
}

void Settings::clear()
{
    _root = YamlNode::mapping();
}

void Settings::parse(const QByteArray &text)
{
    clear();
    const auto result = YamlReader::read(text);
    if (!result || !result.root->ismapping() || !onlystandardtags(result.root))
        return;
    _root = result.root;
    // The switch is written as true or false; anything else counts as absent.
    if (const auto show = _root->get(showwallmenustringkey)) {
        const auto value = isscalarof(show, YamlResolver::booltag)
                               ? YamlResolver::tobool(show->value)
                               : std::nullopt;
        if (value)
            _root->set(showwallmenustringkey, booleannode(*value));
        else
            _root->remove(showwallmenustringkey);
    }
}

QByteArray Settings::serialize() const
{
    return YamlWriter::write(_root, fileoptions());
}

void Settings::load(const QString &path)
{
    QByteArray text;
    if (!RegularFile::read(path, maxsettingsbytes, &text)) {
        clear();
        return;
    }
    parse(text);
}

bool Settings::save(const QString &path, QString *error) const
{
    QString emittererror;
    const QByteArray text = YamlWriter::write(_root, fileoptions(), &emittererror);
    if (!emittererror.isEmpty()) {
        if (error)
            *error = QStringLiteral("設定を書き出せません: %1").arg(emittererror);
        return false;
    }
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
        if (!isscalarof(pair.first, YamlResolver::inttag) ||
            !isscalarof(pair.second, YamlResolver::strtag))
            continue;
        const auto slot = YamlResolver::toint(pair.first->value);
        if (slot && *slot >= 0 && *slot <= std::numeric_limits<int>::max())
            colors.insert(int(*slot), pair.second->value);
    }
    return colors;
}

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
    return value && *value >= 0 && *value <= 24 * 60 * 60 ? int(*value) : 60;
}

QStringList Settings::recentfiles() const
{
    QStringList paths;
    const auto list = _root->get(QStringLiteral("recentFiles"));
    if (!list || !list->issequence())
        return paths;
    for (const auto &item : list->items)
        if (isscalarof(item, YamlResolver::strtag) && !item->value.isEmpty())
            paths << item->value;
    return paths;
}

void Settings::setrecentfiles(const QStringList &paths)
{
    auto list = YamlNode::sequence();
    for (const QString &path : paths)
        // Quoted: a path such as "true" or "123" stays a text.
        list->items.append(YamlNode::scalar(path, YamlNode::Style::SingleQuoted));
    _root->set(QStringLiteral("recentFiles"), list);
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
    if (const auto scale = positiveint(mapping->get(QStringLiteral("scale"))))
        options.scale = std::clamp(*scale, ExportOptions::minscale, ExportOptions::maxscale);
    options.rulers = booleanof(mapping->get(QStringLiteral("rulers")), false);
    options.notes = booleanof(mapping->get(QStringLiteral("notes")), false);
    return options;
}

bool Settings::printfittopage() const
{
    const auto mapping = _root->get(exportoptionskey);
    if (!mapping || !mapping->ismapping())
        return true;
    return booleanof(mapping->get(QStringLiteral("fitToPage")), true);
}

void Settings::setexportoptions(const ExportOptions &options, bool fittopage)
{
    auto mapping = YamlNode::mapping();
    mapping->set(QStringLiteral("fitToPage"), booleannode(fittopage));
    mapping->set(QStringLiteral("notes"), booleannode(options.notes));
    mapping->set(QStringLiteral("rulers"), booleannode(options.rulers));
    mapping->set(QStringLiteral("scale"), integernode(options.scale));
    _root->set(exportoptionskey, mapping);
}

QString Settings::text(const QString &key, const QString &fallback) const
{
    const auto node = _root->get(key);
    return isscalarof(node, YamlResolver::strtag) ? node->value : fallback;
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
    static Settings settings;
    return settings;
}

QString &configfilename()
{
    static QString filename;
    return filename;
}
