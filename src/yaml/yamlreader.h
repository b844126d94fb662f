#pragma once

#include "yamlnode.h"

#include <QByteArray>
#include <QString>

// Reads YAML text into a tree of YamlNode, through LibYAML's event parser.
// It refuses, with a message that names the line and column: text that is not
// YAML, a stream without a document or with more than one, nesting deeper
// than maxdepth, an alias to an unknown or unfinished anchor, and aliases
// that would expand the document far beyond the size of its text.
class YamlReader
{
public:
    static constexpr int maxdepth = 64;
    // Aliases may expand a document to 16 times its text (at least 1 MiB),
    // and never beyond this many characters and nodes: a text expanded any
    // further would come near Qt's limit for one string once written again.
    static constexpr qint64 maxexpandedsize = qint64(256) << 20;

    struct Result
    {
        YamlNode::Ptr root;   // null on failure
        QString error;        // Japanese, for the user; empty on success
        explicit operator bool() const { return root != nullptr; }
    };

    // text is UTF-8 (a UTF-8 byte order mark is accepted).
    static Result read(const QByteArray &text);
};
