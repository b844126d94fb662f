#pragma once

#include <QString>

#include <optional>

// The YAML 1.1 implicit types of plain scalars: what a YAML 1.1 reader makes
// of an untagged plain text. The writers use it to decide whether a text may
// go unquoted; the readers use it to read integers and booleans.
namespace YamlResolver {

extern const QString strtag;       // tag:yaml.org,2002:str
extern const QString inttag;       // tag:yaml.org,2002:int
extern const QString floattag;     // tag:yaml.org,2002:float
extern const QString booltag;      // tag:yaml.org,2002:bool
extern const QString nulltag;      // tag:yaml.org,2002:null
extern const QString timestamptag; // tag:yaml.org,2002:timestamp
extern const QString mergetag;     // tag:yaml.org,2002:merge
extern const QString valuetag;     // tag:yaml.org,2002:value
extern const QString maptag;       // tag:yaml.org,2002:map
extern const QString seqtag;       // tag:yaml.org,2002:seq

// The tag a plain scalar with this text resolves to.
QString resolve(const QString &plain);
// True when the plain form of text reads back as the same string, in this
// reader and in the other YAML 1.1 readers in use: texts that any of them
// would type otherwise are not plain-safe, though resolve() reads some of
// them (1._5, .5_) as texts.
bool plainsafe(const QString &text);
// A YAML 1.1 integer (sign, underscores, 0b, 0 octal, 0x, base 60) that fits
// in 64 bits; nothing otherwise.
std::optional<qint64> toint(const QString &text);
std::optional<bool> tobool(const QString &text);

} // namespace YamlResolver
