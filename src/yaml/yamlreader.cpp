/*
 * Turns the parser's events into one tree of shared nodes. read() pulls one event at a time and
 * hands it to the builder, which keeps the collections still open on a stack. A scalar, an alias
 * or a collection that has just ended is put into the collection on top, or becomes the root when
 * none is open. Expanded sizes travel the same way, from child to parent. The first failure on
 * either side ends the read with a message and no tree.
 */
#include "yamlreader.h"

#include "yamlparser.h"

#include <QHash>
#include <QSet>

#include <limits>

namespace {

using Ptr = YamlNode::Ptr;

quint64 saturatingadd(quint64 a, quint64 b)
{
    // The test subtracts instead of adding, so it cannot wrap itself. A sum that would overflow
    // sticks at the maximum, which is above the builder's limit and is therefore still refused.
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max()
                                                       : a + b;
}

QString at(const yaml_mark_t &mark, const QString &message)
{
    // LibYAML counts lines and columns from 0, messages from 1.
    return QStringLiteral("%1 行 %2 列: %3").arg(mark.line + 1).arg(mark.column + 1).arg(message);
}

// QString::fromUtf8 takes a leading U+FEFF for a byte order mark and drops
// it; inside a document it is a character of the scalar like any other.
QString fromutf8(const yaml_char_t *text, int length)
{
    const auto *bytes = reinterpret_cast<const char *>(text);
    QString result = QString::fromUtf8(bytes, length);
    if (length >= 3 && qstrncmp(bytes, "\xEF\xBB\xBF", 3) == 0)
        result.prepend(QChar(QChar::ByteOrderMark));
    return result;
}

QString fromutf8(const yaml_char_t *text)
{
    // An absent anchor or tag is a null pointer in the event; it becomes an empty string, which
    // the callers test for.
    return text ? fromutf8(text, int(qstrlen(reinterpret_cast<const char *>(text)))) : QString();
}

YamlNode::Style scalarstyle(yaml_scalar_style_t style)
{
    switch (style) {
    case YAML_PLAIN_SCALAR_STYLE:
        return YamlNode::Style::Plain;
    case YAML_SINGLE_QUOTED_SCALAR_STYLE:
        return YamlNode::Style::SingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
        return YamlNode::Style::DoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE:
        return YamlNode::Style::Literal;
    case YAML_FOLDED_SCALAR_STYLE:
        return YamlNode::Style::Folded;
    case YAML_ANY_SCALAR_STYLE:
        break;
    }
    return YamlNode::Style::Any;
}

// Builds the tree from the parser's events. Every node's expanded size (what
// a consumer walking the tree visits, aliases followed) is known when the
// node completes, so an alias bomb is refused before anyone walks it.
class TreeBuilder
{
public:
    // A text of 10 KiB would get 163840, so it is raised to 1048576; one of 1 MiB gets 16777216;
    // from 16 MiB on the cap of 268435456 holds.
    explicit TreeBuilder(const QByteArray &text)
        : _limit(qMin(qMax(quint64(text.size()) * 16, quint64(1) << 20),
                      quint64(YamlReader::maxexpandedsize)))
    {
    }

    // False with error set when the event ends the read.
    bool handle(const yaml_event_t &event, bool *done)
    {
        switch (event.type) {
        case YAML_STREAM_START_EVENT:
        case YAML_DOCUMENT_END_EVENT:
        case YAML_NO_EVENT:
            return true;
        case YAML_STREAM_END_EVENT:
            *done = true;
            // A text that is empty or holds only comments reaches the end of the stream without
            // having started a document.
            return _documents > 0 ||
                   fail(at(event.start_mark, QStringLiteral("YAML の文書がありません")));
        case YAML_DOCUMENT_START_EVENT:
            if (++_documents > 1)
                return fail(
                    at(event.start_mark,
                       QStringLiteral("2 つ目の文書があります (文書は 1 つだけにしてください)")));
            return true;
        case YAML_ALIAS_EVENT:
            return alias(event);
        case YAML_SCALAR_EVENT:
            return scalar(event);
        case YAML_SEQUENCE_START_EVENT:
            return open(YamlNode::sequence(), event, fromutf8(event.data.sequence_start.anchor),
                        fromutf8(event.data.sequence_start.tag),
                        event.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE);
        case YAML_MAPPING_START_EVENT:
            return open(YamlNode::mapping(), event, fromutf8(event.data.mapping_start.anchor),
                        fromutf8(event.data.mapping_start.tag),
                        event.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE);
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
            return close();
        }
        return true;
    }

    Ptr root() const { return _root; }
    QString error() const { return _error; }

private:
    // A collection whose end has not been read yet. Its anchor and start mark wait here because
    // they are needed again when it closes.
    struct Frame
    {
        Ptr node;
        QString anchor;
        // Counts the collection itself; each child adds its own expanded size.
        quint64 size = 1;
        Ptr pendingkey; // a mapping's key that waits for its value
        yaml_mark_t mark{};
    };

    bool fail(const QString &error)
    {
        _error = error;
        return false;
    }

    bool alias(const yaml_event_t &event)
    {
        const QString name = fromutf8(event.data.alias.anchor);
        const auto found = _anchors.constFind(name);
        if (found == _anchors.constEnd()) {
            // Finished anchors were looked up first. A name found only here belongs to a
            // collection around the alias, which would make the tree a cycle, so it gets a message
            // of its own.
            if (_open.contains(name))
                return fail(
                    at(event.start_mark,
                       QStringLiteral("エイリアス *%1 が、それを含むノード自身を指しています")
                           .arg(name)));
            return fail(at(event.start_mark,
                           QStringLiteral("エイリアス *%1 のアンカーがありません").arg(name)));
        }
        // The node is shared, but its full size is charged for each use. If [x, x] has size 5, a
        // list of ten aliases to it has 51, and ten aliases to that list give 511.
        return attach(found->first, found->second, event.start_mark);
    }

    bool scalar(const yaml_event_t &event)
    {
        const auto &data = event.data.scalar;
        auto node = YamlNode::scalar(fromutf8(data.value, int(data.length)),
                                     scalarstyle(data.style), fromutf8(data.tag));
        setposition(*node, event.start_mark);
        // One for the node plus the bytes of its text, so repeating a long scalar through aliases
        // is charged by its length and an empty one still costs something.
        const quint64 size = saturatingadd(1, data.length);
        const QString anchor = fromutf8(data.anchor);
        if (!anchor.isEmpty())
            _anchors.insert(anchor, {node, size});
        return attach(node, size, event.start_mark);
    }

    bool open(Ptr node, const yaml_event_t &event, const QString &anchor, const QString &tag,
              bool flow)
    {
        // Checked before the push: 64 collections may be open at once and the next one is refused.
        // Scalars do not count as a level.
        if (_stack.size() >= YamlReader::maxdepth)
            return fail(
                at(event.start_mark,
                   QStringLiteral("入れ子が深すぎます (%1 段まで)").arg(YamlReader::maxdepth)));
        node->tag = tag;
        node->style = flow ? YamlNode::Style::Flow : YamlNode::Style::Block;
        setposition(*node, event.start_mark);
        Frame frame;
        frame.node = std::move(node);
        frame.anchor = anchor;
        frame.mark = event.start_mark;
        // The anchor names its node only once the node is complete, so an
        // alias inside it is refused and the tree never holds a cycle.
        if (!anchor.isEmpty()) {
            // An earlier node with the same anchor must be forgotten now, or an alias inside the
            // new collection would quietly resolve to the old one.
            _anchors.remove(anchor);
            _open.insert(anchor);
        }
        _stack.append(std::move(frame));
        return true;
    }

    bool close()
    {
        if (_stack.isEmpty())
            return true;
        // The frame has to leave the stack before attach() runs, so that the top is the parent, or
        // the stack is empty for the outermost collection.
        Frame frame = _stack.takeLast();
        if (!frame.anchor.isEmpty()) {
            _open.remove(frame.anchor);
            // Only now is the size final, and later aliases are charged by it.
            _anchors.insert(frame.anchor, {frame.node, frame.size});
        }
        return attach(frame.node, frame.size, frame.mark);
    }

    // Places a completed node and adds its size to its parent. The mark is used only for error
    // messages; for a collection it is the start, not the end.
    bool attach(const Ptr &node, quint64 size, const yaml_mark_t &mark)
    {
        // A root has no parent whose sum would be checked, so the node's own size is tested too.
        if (size > _limit)
            return fail(at(mark, QStringLiteral("エイリアスを展開すると大きくなりすぎます "
                                                "(展開後の大きさの上限は %1 です)")
                                     .arg(_limit)));
        if (_stack.isEmpty()) {
            _root = node;
            return true;
        }
        Frame &parent = _stack.last();
        parent.size = saturatingadd(parent.size, size);
        if (parent.size > _limit)
            return fail(at(mark, QStringLiteral("エイリアスを展開すると大きくなりすぎます "
                                                "(展開後の大きさの上限は %1 です)")
                                     .arg(_limit)));
        if (parent.node->issequence()) {
            parent.node->items.append(node);
        } else if (!parent.pendingkey) {
            // The children of a mapping arrive as key, value, key, value. For "a: 1" the node a is
            // parked here, and 1 then completes the pair.
            parent.pendingkey = node;
        } else {
            parent.node->pairs.append({std::move(parent.pendingkey), node});
            // An empty pendingkey is what marks the next child as a key.
            parent.pendingkey = nullptr;
        }
        return true;
    }

    static void setposition(YamlNode &node, const yaml_mark_t &mark)
    {
        node.line = int(mark.line) + 1;
        node.column = int(mark.column) + 1;
    }

    const quint64 _limit;
    QVector<Frame> _stack;
    // Finished anchored nodes with their expanded sizes. Reusing an anchor replaces the entry,
    // while aliases read before keep the node they were given.
    QHash<QString, QPair<Ptr, quint64>> _anchors;
    QSet<QString> _open;
    Ptr _root;
    int _documents = 0;
    QString _error;
};

} // namespace

YamlReader::Result YamlReader::read(const QByteArray &text)
{
    YamlParser parser(text);
    TreeBuilder builder(text);
    // One holder serves the whole loop, and next() frees the previous event first. The builder
    // therefore copies the texts it keeps instead of holding pointers into the event.
    YamlEvent event;
    bool done = false;
    while (!done) {
        if (!parser.next(event))
            return {nullptr, parser.error()};
        if (!builder.handle(event.event(), &done))
            return {nullptr, builder.error()};
    }
    if (!builder.root())
        return {nullptr, QStringLiteral("YAML の文書がありません")};
    return {builder.root(), QString()};
}
