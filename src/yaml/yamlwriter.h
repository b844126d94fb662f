#pragma once

#include "yamlemitter.h"
#include "yamlnode.h"

// Writes a YamlNode tree in block style, with the keys of every mapping
// sorted (integers in numeric order before texts in code point order).
// Scalars keep their type: a text is plain only where it reads back as the
// same text. A node that occurs more than once (an alias when it was read) is
// written once with an anchor and then as aliases, so the output stays as
// small as the tree.
namespace YamlWriter {

QByteArray write(const YamlNode::Ptr &root, const YamlEmitter::Options &options,
                 QString *error = nullptr);

} // namespace YamlWriter
