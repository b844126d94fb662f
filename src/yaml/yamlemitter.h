#pragma once

#include <QByteArray>
#include <QString>

#include <yaml.h>

// LibYAML's emitter, owned: an event-by-event writer into a byte buffer.
// Every call after the first failure does nothing and returns false; error()
// tells what went wrong. The stream and document events are sent by the
// constructor and finish(), with implicit document markers.
class YamlEmitter
{
public:
    struct Options
    {
        bool unicode = true; // false: escape everything outside ASCII
        int width = 80;      // line width for folding
        int indent = 2;
    };

    explicit YamlEmitter(const Options &options);
    YamlEmitter(const YamlEmitter &) = delete;
    YamlEmitter &operator=(const YamlEmitter &) = delete;
    ~YamlEmitter();

    // A scalar. plainimplicit: the plain form may stand without a tag;
    // quotedimplicit: a quoted form may stand without a tag. tag may be empty.
    bool scalar(const QString &value, bool plainimplicit, bool quotedimplicit,
                yaml_scalar_style_t style = YAML_ANY_SCALAR_STYLE, const QString &tag = {},
                const QString &anchor = {});
    // A text: plain where a YAML 1.1 reader reads it back as the same text,
    // quoted otherwise.
    bool string(const QString &value);
    bool integer(qint64 value);
    bool alias(const QString &anchor);
    bool sequencestart(yaml_sequence_style_t style = YAML_BLOCK_SEQUENCE_STYLE,
                       const QString &tag = {}, const QString &anchor = {});
    bool sequenceend();
    bool mappingstart(yaml_mapping_style_t style = YAML_BLOCK_MAPPING_STYLE,
                      const QString &tag = {}, const QString &anchor = {});
    bool mappingend();

    // Ends the document and the stream and returns the text (UTF-8); empty
    // with error() set when any step failed.
    QByteArray finish();
    QString error() const { return _error; }

private:
    bool emit(yaml_event_t *event, bool initialized);
    static int write(void *data, unsigned char *buffer, size_t size);

    yaml_emitter_t _emitter;
    QByteArray _output;
    QString _error;
    bool _initialized = false;
    bool _failed = false;
    bool _finished = false;
};
