/*
 * Creates nodes, works out their type and looks up, replaces or removes mapping entries by key.
 * The lookups share one test that compares scalar text alone, so a quoted "1" and a plain 1 are
 * the same key, and a sequence or mapping used as a key is passed over.
 */
#include "yamlnode.h"

#include "yamlresolver.h"

YamlNode::Ptr YamlNode::scalar(const QString &value, Style style, const QString &tag)
{
    auto node = std::make_shared<YamlNode>();
    node->kind = Kind::Scalar;
    node->style = style;
    node->tag = tag;
    node->value = value;
    return node;
}

YamlNode::Ptr YamlNode::sequence()
{
    auto node = std::make_shared<YamlNode>();
    node->kind = Kind::Sequence;
    node->style = Style::Block;
    return node;
}

YamlNode::Ptr YamlNode::mapping()
{
    auto node = std::make_shared<YamlNode>();
    node->kind = Kind::Mapping;
    node->style = Style::Block;
    return node;
}

QString YamlNode::resolvedtag() const
{
    // "!" is the non-specific tag: the node is a text, a sequence or a mapping.
    if (!tag.isEmpty() && tag != QLatin1String("!"))
        return tag;
    switch (kind) {
    case Kind::Sequence:
        return YamlResolver::seqtag;
    case Kind::Mapping:
        return YamlResolver::maptag;
    case Kind::Scalar:
        break;
    }
    if (!tag.isEmpty())
        return YamlResolver::strtag;
    // Only plain text is typed by its content: 12 resolves to int, while the same text in quotes
    // is str. Style::Any counts as plain here.
    if (style == Style::Any || style == Style::Plain)
        return YamlResolver::resolve(value);
    return YamlResolver::strtag;
}

namespace {

bool haskey(const QPair<YamlNode::Ptr, YamlNode::Ptr> &pair, const QString &key)
{
    return pair.first && pair.first->isscalar() && pair.first->value == key;
}

} // namespace

YamlNode::Ptr YamlNode::get(const QString &key) const
{
    for (int i = pairs.size() - 1; i >= 0; --i) {
        if (haskey(pairs.at(i), key))
            return pairs.at(i).second;
    }
    return nullptr;
}

void YamlNode::set(const QString &key, Ptr value)
{
    // Keep the entry where it stands and drop earlier repeats of the key, so
    // the mapping holds the key once.
    int found = -1;
    for (int i = pairs.size() - 1; i >= 0; --i) {
        if (!haskey(pairs.at(i), key))
            continue;
        // With the key at 1 and 4, found starts as 4; removing entry 1 shifts the kept entry to 3,
        // and found follows it. The key node stays, so its style survives the new value.
        if (found < 0) {
            found = i;
        } else {
            pairs.remove(i);
            --found;
        }
    }
    if (found >= 0)
        pairs[found].second = std::move(value);
    else
        pairs.append({scalar(key, Style::Plain), std::move(value)});
}

void YamlNode::remove(const QString &key)
{
    // Going from the back keeps the indexes still to be visited valid after a removal.
    for (int i = pairs.size() - 1; i >= 0; --i) {
        if (haskey(pairs.at(i), key))
            pairs.remove(i);
    }
}
