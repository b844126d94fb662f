#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

// One node of a YAML document as read: a scalar, a sequence or a mapping.
// Nodes are shared: an alias is the very node its anchor names, never a copy,
// so a tree takes memory in proportion to the text it came from.
class YamlNode
{
public:
    using Ptr = std::shared_ptr<YamlNode>;
    enum class Kind { Scalar, Sequence, Mapping };
    // How the node was written, so it can be written back the same way.
    enum class Style { Any, Plain, SingleQuoted, DoubleQuoted, Literal, Folded, Block, Flow };

    Kind kind = Kind::Scalar;
    Style style = Style::Any;
    // Explicit tag in full form ("tag:yaml.org,2002:str"); empty when the
    // node had none and its type is implied by its text and style.
    QString tag;
    QString value;                    // scalar text
    QVector<Ptr> items;               // sequence items, in order
    QVector<QPair<Ptr, Ptr>> pairs;   // mapping entries, in document order
    int line = 0;                     // 1-based position of the node in its text
    int column = 0;

    static Ptr scalar(const QString &value, Style style = Style::Any, const QString &tag = {});
    static Ptr sequence();
    static Ptr mapping();

    bool isscalar() const { return kind == Kind::Scalar; }
    bool issequence() const { return kind == Kind::Sequence; }
    bool ismapping() const { return kind == Kind::Mapping; }

    // The YAML 1.1 type of a scalar: its explicit tag, "str" for a quoted or
    // block scalar without one, otherwise what its plain text resolves to.
    QString resolvedtag() const;

    // Mapping lookup by the text of a scalar key; the last entry wins, as
    // readers of YAML mappings with repeated keys do. Null when absent.
    Ptr get(const QString &key) const;
    // Replaces the value under key, or appends an entry with a plain key.
    void set(const QString &key, Ptr value);
    void remove(const QString &key);
};
