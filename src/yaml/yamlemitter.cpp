/*
 * Writes one YAML document into memory through LibYAML's event interface. The constructor opens
 * the stream and the document, the methods in between add nodes in document order, and finish()
 * closes both and returns the bytes. All events pass through emit(), which records the first
 * failure; after that the node methods return false and finish() returns an empty array. Each
 * sequence or mapping started must be ended before finish().
 */
#include "yamlemitter.h"

#include "yamlresolver.h"

namespace {

// LibYAML takes mutable unsigned char pointers but copies what it is given.
struct Utf8
{
    // The bytes live as long as this object, so it must outlast the LibYAML call that reads the
    // pointers.
    explicit Utf8(const QString &text) : bytes(text.toUtf8()) {}
    yaml_char_t *data() { return reinterpret_cast<yaml_char_t *>(bytes.data()); }
    // Empty means none, for tags and anchors.
    yaml_char_t *optional() { return bytes.isEmpty() ? nullptr : data(); }
    int size() const { return bytes.size(); }
    QByteArray bytes;
};

} // namespace

YamlEmitter::YamlEmitter(const Options &options)
{
    _initialized = yaml_emitter_initialize(&_emitter) != 0;
    if (!_initialized) {
        _failed = true;
        _error = QStringLiteral("YAML を書き出せません (メモリが足りません)");
        return;
    }
    // LibYAML keeps this pointer and passes it to write(), so the object must stay at its address
    // while the emitter is in use.
    yaml_emitter_set_output(&_emitter, &YamlEmitter::write, this);
    yaml_emitter_set_unicode(&_emitter, options.unicode ? 1 : 0);
    yaml_emitter_set_width(&_emitter, options.width);
    yaml_emitter_set_indent(&_emitter, options.indent);
    yaml_emitter_set_break(&_emitter, YAML_LN_BREAK);

    yaml_event_t event;
    // The initializer runs while the arguments are evaluated, so emit() receives a filled event
    // together with its result.
    emit(&event, yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING));
    // The final 1 makes the document start implicit, so no "---" is asked for.
    if (!_failed)
        emit(&event, yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1));
}

YamlEmitter::~YamlEmitter()
{
    // Also frees events still queued; it may run only on an emitter that was initialized.
    if (_initialized)
        yaml_emitter_delete(&_emitter);
}

bool YamlEmitter::scalar(const QString &value, bool plainimplicit, bool quotedimplicit,
                         yaml_scalar_style_t style, const QString &tag, const QString &anchor)
{
    if (_failed)
        return false;
    Utf8 text(value), tagtext(tag), anchortext(anchor);
    yaml_event_t event;
    // The two flags say whether the tag may be left out when the value is written plain and when
    // it is quoted.
    return emit(&event, yaml_scalar_event_initialize(&event, anchortext.optional(),
                                                     tagtext.optional(), text.data(), text.size(),
                                                     plainimplicit, quotedimplicit, style));
}

bool YamlEmitter::string(const QString &value)
{
    // If plainsafe() says no, LibYAML may not write the untagged value plain and quotes it
    // instead, so it is read back as a string.
    return scalar(value, YamlResolver::plainsafe(value), true, YAML_ANY_SCALAR_STYLE);
}

bool YamlEmitter::integer(qint64 value)
{
    // Written plain, since a quoted number would be read back as a string.
    return scalar(QString::number(value), true, false, YAML_PLAIN_SCALAR_STYLE);
}

bool YamlEmitter::alias(const QString &anchor)
{
    if (_failed)
        return false;
    Utf8 anchortext(anchor);
    yaml_event_t event;
    return emit(&event, yaml_alias_event_initialize(&event, anchortext.data()));
}

bool YamlEmitter::sequencestart(yaml_sequence_style_t style, const QString &tag,
                                const QString &anchor)
{
    if (_failed)
        return false;
    Utf8 tagtext(tag), anchortext(anchor);
    yaml_event_t event;
    // Without a tag the node is marked implicit, so LibYAML leaves the tag out.
    return emit(&event,
                yaml_sequence_start_event_initialize(&event, anchortext.optional(),
                                                     tagtext.optional(), tag.isEmpty(), style));
}

bool YamlEmitter::sequenceend()
{
    if (_failed)
        return false;
    yaml_event_t event;
    return emit(&event, yaml_sequence_end_event_initialize(&event));
}

bool YamlEmitter::mappingstart(yaml_mapping_style_t style, const QString &tag,
                               const QString &anchor)
{
    if (_failed)
        return false;
    Utf8 tagtext(tag), anchortext(anchor);
    yaml_event_t event;
    return emit(&event,
                yaml_mapping_start_event_initialize(&event, anchortext.optional(),
                                                    tagtext.optional(), tag.isEmpty(), style));
}

bool YamlEmitter::mappingend()
{
    if (_failed)
        return false;
    yaml_event_t event;
    return emit(&event, yaml_mapping_end_event_initialize(&event));
}

QByteArray YamlEmitter::finish()
{
    // A second call skips the closing events and returns the same result.
    if (!_finished) {
        _finished = true;
        yaml_event_t event;
        if (!_failed)
            emit(&event, yaml_document_end_event_initialize(&event, 1));
        if (!_failed)
            emit(&event, yaml_stream_end_event_initialize(&event));
        // LibYAML holds text in its own buffer, so _output is complete only after this.
        if (!_failed && !yaml_emitter_flush(&_emitter)) {
            _failed = true;
            _error =
                QStringLiteral("YAML を書き出せません (%1)")
                    .arg(QString::fromUtf8(_emitter.problem ? _emitter.problem : "write error"));
        }
    }
    return _failed ? QByteArray() : _output;
}

bool YamlEmitter::emit(yaml_event_t *event, bool initialized)
{
    // Callers check _failed before they build an event, so _error keeps the first message.
    if (!initialized) {
        // Nothing was allocated: LibYAML frees what it made before it fails.
        _failed = true;
        _error = QStringLiteral("YAML を書き出せません (タグ・アンカー・値が正しくありません)");
        return false;
    }
    // The emitter owns the event from here on, also when it fails: it either
    // frees it at once or keeps it queued until yaml_emitter_delete.
    if (!yaml_emitter_emit(&_emitter, event)) {
        _failed = true;
        _error = QStringLiteral("YAML を書き出せません (%1)")
                     .arg(QString::fromUtf8(_emitter.problem ? _emitter.problem : "unknown error"));
        return false;
    }
    return true;
}

int YamlEmitter::write(void *data, unsigned char *buffer, size_t size)
{
    auto *self = static_cast<YamlEmitter *>(data);
    self->_output.append(reinterpret_cast<const char *>(buffer), int(size));
    // 1 tells LibYAML that the write succeeded.
    return 1;
}
