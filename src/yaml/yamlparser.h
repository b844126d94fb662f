#pragma once

#include "yamlevent.h"

#include <QByteArray>
#include <QString>

#include <yaml.h>

// LibYAML's event parser, owned, over a UTF-8 text that it keeps alive.
class YamlParser
{
public:
    explicit YamlParser(const QByteArray &text);
    YamlParser(const YamlParser &) = delete;
    YamlParser &operator=(const YamlParser &) = delete;
    ~YamlParser();

    // The next event into event; false when the text is not YAML, and then
    // error() tells where and why. A failed parser is not asked again.
    bool next(YamlEvent &event);
    QString error() const { return _error; }

private:
    void seterror();
    // 1-based line and column of a byte offset, for errors that LibYAML
    // reports by offset only (bytes that are not UTF-8).
    void position(size_t offset, int *line, int *column) const;

    yaml_parser_t _parser;
    QByteArray _text;
    QString _error;
    bool _initialized = false;
    bool _failed = false;
};
