#include "yamlwriter.h"

#include "yamlresolver.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

using Ptr = YamlNode::Ptr;
using Pair = QPair<Ptr, Ptr>;

// "!" only says "the kind of the node" and adds nothing when written back.
QString explicittag(const YamlNode &node)
{
    return node.tag == QLatin1String("!") ? QString() : node.tag;
}

yaml_scalar_style_t scalarstyle(YamlNode::Style style)
{
    switch (style) {
    case YamlNode::Style::Plain:
        return YAML_PLAIN_SCALAR_STYLE;
    case YamlNode::Style::SingleQuoted:
        return YAML_SINGLE_QUOTED_SCALAR_STYLE;
    case YamlNode::Style::DoubleQuoted:
        return YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    case YamlNode::Style::Literal:
        return YAML_LITERAL_SCALAR_STYLE;
    case YamlNode::Style::Folded:
        return YAML_FOLDED_SCALAR_STYLE;
    default:
        return YAML_ANY_SCALAR_STYLE;
    }
}

// Code point order without decoding: QString's own operator< compares UTF-16
// units, which puts characters beyond the basic plane (surrogates) before
// U+E000..U+FFFF. Moving the surrogates above that range fixes it.
ushort codepointrank(ushort unit)
{
    if (unit >= 0xE000)
        return ushort(unit - 0x800);
    if (unit >= 0xD800)
        return ushort(unit + 0x2000);
    return unit;
}

bool codepointless(const QString &a, const QString &b)
{
    const int common = qMin(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        const ushort x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x != y)
            return codepointrank(x) < codepointrank(y);
    }
    return a.size() < b.size();
}

// An empty key that is not a text is a null and is written "~" (a key cannot
// be empty and plain); it sorts as written, so a second round keeps the order.
QString keytext(const YamlNode &key)
{
    if (key.value.isEmpty() && key.resolvedtag() != YamlResolver::strtag)
        return QStringLiteral("~");
    return key.value;
}

// Whether LibYAML writes a typed scalar (a number, a date, ...) plain: not
// when it begins like a document marker or holds a tab or other character it
// escapes. The texts of the other types are plain ASCII without such traps.
bool plainwritable(const QString &text)
{
    if (text.startsWith(QLatin1String("---")) || text.startsWith(QLatin1String("...")))
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

struct SortKey
{
    int group = 2; // 0 integer, 1 text, 2 anything else (kept in document order)
    qint64 number = 0;
    QString text;
};

SortKey sortkey(const Ptr &key)
{
    SortKey result;
    if (!key || !key->isscalar())
        return result;
    if (key->resolvedtag() == YamlResolver::inttag) {
        if (const auto number = YamlResolver::toint(key->value)) {
            result.group = 0;
            result.number = *number;
            return result;
        }
    }
    result.group = 1;
    result.text = keytext(*key);
    return result;
}

QVector<Pair> sortedpairs(const YamlNode &mapping)
{
    QVector<QPair<SortKey, int>> keys;
    keys.reserve(mapping.pairs.size());
    for (int i = 0; i < mapping.pairs.size(); ++i)
        keys.append({sortkey(mapping.pairs.at(i).first), i});
    // Stable, so repeated keys keep their order and the last one still wins.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
        if (a.first.group != b.first.group)
            return a.first.group < b.first.group;
        if (a.first.group == 0)
            return a.first.number < b.first.number;
        if (a.first.group == 1)
            return codepointless(a.first.text, b.first.text);
        return false;
    });
    QVector<Pair> result;
    result.reserve(keys.size());
    for (const auto &key : keys)
        result.append(mapping.pairs.at(key.second));
    return result;
}

class TreeWriter
{
public:
    explicit TreeWriter(const YamlEmitter::Options &options) : _emitter(options) {}

    QByteArray write(const Ptr &root, QString *error)
    {
        findshared(root);
        node(root, false);
        const QByteArray text = _emitter.finish();
        if (error)
            *error = _emitter.error();
        return text;
    }

private:
    // Marks every node reached more than once; each node is entered once, so
    // this is linear in the tree as stored, not as expanded.
    void findshared(const Ptr &root)
    {
        QSet<const YamlNode *> seen;
        QVector<const YamlNode *> pending{root.get()};
        while (!pending.isEmpty()) {
            const YamlNode *current = pending.takeLast();
            if (!current)
                continue;
            if (seen.contains(current)) {
                _shared.insert(current);
                continue;
            }
            seen.insert(current);
            for (const Ptr &item : current->items)
                pending.append(item.get());
            for (const Pair &pair : current->pairs) {
                pending.append(pair.first.get());
                pending.append(pair.second.get());
            }
        }
    }

    bool node(const Ptr &current, bool iskey)
    {
        if (!current)
            return _emitter.scalar(QStringLiteral("~"), true, false, YAML_PLAIN_SCALAR_STYLE);
        QString anchor;
        if (_shared.contains(current.get())) {
            const auto written = _anchors.constFind(current.get());
            if (written != _anchors.constEnd())
                return _emitter.alias(*written);
            anchor = QStringLiteral("a%1").arg(_anchors.size() + 1);
            _anchors.insert(current.get(), anchor);
        }
        switch (current->kind) {
        case YamlNode::Kind::Scalar:
            return scalar(*current, anchor, iskey);
        case YamlNode::Kind::Sequence:
            return sequence(*current, anchor);
        case YamlNode::Kind::Mapping:
            return mapping(*current, anchor);
        }
        return false;
    }

    bool scalar(const YamlNode &current, const QString &anchor, bool iskey)
    {
        const QString tag = explicittag(current);
        const yaml_scalar_style_t style = scalarstyle(current.style);
        if (!tag.isEmpty())
            return _emitter.scalar(current.value, false, false, style, tag, anchor);
        const QString type = current.resolvedtag();
        if (type == YamlResolver::strtag)
            return _emitter.scalar(current.value, YamlResolver::plainsafe(current.value), true,
                                   style == YAML_PLAIN_SCALAR_STYLE ? YAML_ANY_SCALAR_STYLE : style,
                                   QString(), anchor);
        const QString text = iskey ? keytext(current) : current.value;
        // Quoting would turn the value into a text, so where the emitter
        // cannot write it plain it keeps its type through an explicit tag.
        if (!plainwritable(text))
            return _emitter.scalar(text, false, false, YAML_PLAIN_SCALAR_STYLE, type, anchor);
        return _emitter.scalar(text, true, false, YAML_PLAIN_SCALAR_STYLE, QString(), anchor);
    }

    bool sequence(const YamlNode &current, const QString &anchor)
    {
        if (!_emitter.sequencestart(YAML_BLOCK_SEQUENCE_STYLE, explicittag(current), anchor))
            return false;
        for (const Ptr &item : current.items) {
            if (!node(item, false))
                return false;
        }
        return _emitter.sequenceend();
    }

    bool mapping(const YamlNode &current, const QString &anchor)
    {
        if (!_emitter.mappingstart(YAML_BLOCK_MAPPING_STYLE, explicittag(current), anchor))
            return false;
        for (const Pair &pair : sortedpairs(current)) {
            if (!node(pair.first, true) || !node(pair.second, false))
                return false;
        }
        return _emitter.mappingend();
    }

    YamlEmitter _emitter;
    QSet<const YamlNode *> _shared;
    QHash<const YamlNode *, QString> _anchors;
};

} // namespace

namespace YamlWriter {

QByteArray write(const YamlNode::Ptr &root, const YamlEmitter::Options &options, QString *error)
{
    TreeWriter writer(options);
    return writer.write(root, error);
}

} // namespace YamlWriter
