#include "yamlparser.h"

YamlParser::YamlParser(const QByteArray &text) : _text(text)
{
    // LibYAML skips a byte order mark only when it guesses the encoding, and
    // then it would take UTF-16 too; the text is UTF-8 and nothing else.
    if (_text.startsWith("\xEF\xBB\xBF"))
        _text.remove(0, 3);
    _initialized = yaml_parser_initialize(&_parser) != 0;
    if (!_initialized) {
        _failed = true;
        _error = QStringLiteral("YAML の読み込みを始められません (メモリが足りません)");
        return;
    }
    yaml_parser_set_encoding(&_parser, YAML_UTF8_ENCODING);
    yaml_parser_set_input_string(
        &_parser, reinterpret_cast<const unsigned char *>(_text.constData()), size_t(_text.size()));
}

YamlParser::~YamlParser()
{
    if (_initialized)
        yaml_parser_delete(&_parser);
}

bool YamlParser::next(YamlEvent &event)
{
    event.reset();
    if (_failed)
        return false;
    if (!yaml_parser_parse(&_parser, event.fill())) {
        event.reset();
        _failed = true;
        seterror();
        return false;
    }
    return true;
}

void YamlParser::seterror()
{
    int line = int(_parser.problem_mark.line) + 1;
    int column = int(_parser.problem_mark.column) + 1;
    if (_parser.error == YAML_READER_ERROR)
        position(_parser.problem_offset, &line, &column);
    const QString detail = QString::fromUtf8(_parser.problem ? _parser.problem : "unknown error");
    if (_parser.error == YAML_MEMORY_ERROR) {
        _error = QStringLiteral("YAML を読むためのメモリが足りません");
        return;
    }
    QString reason = QStringLiteral("YAML として読めません");
    if (_parser.error == YAML_READER_ERROR) {
        // Bytes that are no UTF-8, or characters YAML does not allow.
        reason = detail.contains(QLatin1String("UTF-8"))
                     ? QStringLiteral("UTF-8 のテキストとして読めません")
                     : QStringLiteral("YAML に使えない文字があります");
    }
    _error = QStringLiteral("%1 行 %2 列: %3 (%4)").arg(line).arg(column).arg(reason, detail);
}

void YamlParser::position(size_t offset, int *line, int *column) const
{
    const int end = int(qMin(offset, size_t(_text.size())));
    *line = 1;
    int linestart = 0;
    for (int i = 0; i < end; ++i) {
        if (_text.at(i) == '\n') {
            ++*line;
            linestart = i + 1;
        }
    }
    // Count characters, not bytes: continuation bytes do not start one.
    *column = 1;
    for (int i = linestart; i < end; ++i) {
        if ((uchar(_text.at(i)) & 0xC0) != 0x80)
            ++*column;
    }
}
