#include "mapreader.h"

#include "canonicalmapreader.h"
#include "decodebuffer.h"
#include "mapengine.h"
#include "validutf8.h"
#include "wallletters.h"
#include "yamlnode.h"
#include "yamlreader.h"
#include "yamlresolver.h"

#include <optional>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using MapReader::maxcoordinate;
using MapReader::maxsize;
using WallLetters::lettercode;

// The character at position i as the user sees it, a surrogate pair whole.
QString shownchar(const QString &text, int i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return text.mid(i, 2);
    return QString(text.at(i));
}

// Reads a validated tree into the parts of a map. Nothing here touches a map:
// the caller hands the parts over only when the whole document passed.
class DocumentReader
{
public:
    bool read(const YamlNode &root);

    QString error;
    int width = 0;
    int height = 0;
    int signx = 1;
    int signy = 1;
    int offsetx = 0;
    int offsety = 0;
    MapEngine::Grid data;
    QHash<QString, Note> notes;

private:
    bool fail(const YamlNode *node, const QString &message);
    const YamlNode *child(const YamlNode &mapping, const QString &key, const QString &path);
    // An integer as read, with where it came from for the messages.
    struct Value
    {
        qint64 value = 0;
        const YamlNode *node = nullptr;
        QString path;
    };
    bool readint(const YamlNode &mapping, const QString &key, const QString &path, Value *out);
    bool readpoint(const YamlNode &root, const QString &key, Value *x, Value *y);
    bool inrange(const Value &v, qint64 min, qint64 max);
    bool readsize(const YamlNode &root);
    bool readsign(const YamlNode &root);
    bool readoffset(const YamlNode &root);
    bool checkrows(const YamlNode &map);
    bool readrows(const YamlNode &map);
    bool readnotes(const YamlNode &note);
    bool readnote(const QString &key, const YamlNode &value, Note *note);
};

// Where a node stands in the text, as the YAML reader's own messages say it.
QString place(const YamlNode *node)
{
    if (!node || node->line <= 0)
        return QString();
    return QStringLiteral("%1 行 %2 列: ").arg(node->line).arg(node->column);
}

bool istext(const YamlNode &node)
{
    return node.isscalar() && node.resolvedtag() == YamlResolver::strtag;
}

bool DocumentReader::fail(const YamlNode *node, const QString &message)
{
    error = place(node) + message;
    return false;
}

const YamlNode *DocumentReader::child(const YamlNode &mapping, const QString &key,
                                      const QString &path)
{
    const YamlNode::Ptr node = mapping.get(key);
    if (!node) {
        fail(&mapping, QStringLiteral("%1 がありません").arg(path));
        return nullptr;
    }
    return node.get();
}

bool DocumentReader::readint(const YamlNode &mapping, const QString &key, const QString &path,
                             Value *out)
{
    const YamlNode *node = child(mapping, key, path);
    if (!node)
        return false;
    // A quoted "5" is a text: only a scalar that YAML types as an integer counts.
    if (!node->isscalar() || node->resolvedtag() != YamlResolver::inttag)
        return fail(node, QStringLiteral("%1 は整数でなければなりません").arg(path));
    const std::optional<qint64> value = YamlResolver::toint(node->value);
    if (!value)
        return fail(node, QStringLiteral("%1 の値 %2 は整数として読めないか、大きすぎます")
                              .arg(path, node->value));
    *out = {*value, node, path};
    return true;
}

bool DocumentReader::readpoint(const YamlNode &root, const QString &key, Value *x, Value *y)
{
    const YamlNode *node = child(root, key, key);
    if (!node)
        return false;
    if (!node->ismapping())
        return fail(node, QStringLiteral("%1 は x と y のマッピングでなければなりません").arg(key));
    const QString of = QStringLiteral("%1 の ").arg(key);
    return readint(*node, QStringLiteral("x"), of + QLatin1Char('x'), x) &&
           readint(*node, QStringLiteral("y"), of + QLatin1Char('y'), y);
}

bool DocumentReader::inrange(const Value &v, qint64 min, qint64 max)
{
    if (v.value >= min && v.value <= max)
        return true;
    return fail(v.node, QStringLiteral("%1 は %2 以上 %3 以下でなければなりません (%4 です)")
                            .arg(v.path)
                            .arg(min)
                            .arg(max)
                            .arg(v.value));
}

bool DocumentReader::readsize(const YamlNode &root)
{
    Value x;
    Value y;
    if (!readpoint(root, QStringLiteral("size"), &x, &y) || !inrange(x, 1, maxsize) ||
        !inrange(y, 1, maxsize))
        return false;
    if ((x.value + 1) * (y.value + 1) > MapEngine::MAX_GRID_ENTRIES)
        return fail(
            root.get(QStringLiteral("size")).get(),
            QStringLiteral("地図が大きすぎます (幅 %1 × 高さ %2)").arg(x.value).arg(y.value));
    width = static_cast<int>(x.value);
    height = static_cast<int>(y.value);
    return true;
}

bool DocumentReader::readsign(const YamlNode &root)
{
    Value x;
    Value y;
    if (!readpoint(root, QStringLiteral("sign"), &x, &y))
        return false;
    for (const Value *v : {&x, &y}) {
        if (v->value != 1 && v->value != -1)
            return fail(v->node, QStringLiteral("%1 は 1 か -1 でなければなりません (%2 です)")
                                     .arg(v->path)
                                     .arg(v->value));
    }
    signx = static_cast<int>(x.value);
    signy = static_cast<int>(y.value);
    return true;
}

bool DocumentReader::readoffset(const YamlNode &root)
{
    Value x;
    Value y;
    if (!readpoint(root, QStringLiteral("offset"), &x, &y) ||
        !inrange(x, -maxcoordinate, maxcoordinate) || !inrange(y, -maxcoordinate, maxcoordinate))
        return false;
    offsetx = static_cast<int>(x.value);
    offsety = static_cast<int>(y.value);
    return true;
}

// Every row the grid needs is there and long enough for its letter positions.
// Runs before the grid is allocated, so a document claiming a huge size
// without the rows for it costs nothing.
bool DocumentReader::checkrows(const YamlNode &map)
{
    if (!map.issequence())
        return fail(&map, QStringLiteral("map は行のシーケンスでなければなりません"));
    const int needed = 2 * height + 1;
    if (map.items.size() < needed)
        return fail(&map, QStringLiteral("map の行が足りません: 高さ %1 には %2 行が必要ですが "
                                         "%3 行しかありません")
                              .arg(height)
                              .arg(needed)
                              .arg(map.items.size()));
    for (int row = 0; row < needed; ++row) {
        const YamlNode &node = *map.items.at(row);
        if (!istext(node))
            return fail(&node,
                        QStringLiteral("map の %1 行目は文字列でなければなりません").arg(row + 1));
        // The last letter of an h row sits at 2 x width, of a v row one further.
        const int length = 2 * width + 1 + (row % 2);
        if (node.value.size() < length)
            return fail(&node, QStringLiteral("map の %1 行目が短すぎます: %2 文字以上が必要ですが "
                                              "%3 文字です")
                                   .arg(row + 1)
                                   .arg(length)
                                   .arg(node.value.size()));
    }
    return true;
}

bool DocumentReader::readrows(const YamlNode &map)
{
    const WallLetters::LetterTable &hletters = WallLetters::hletters();
    const WallLetters::LetterTable &vletters = WallLetters::vletters();
    data = MapEngine::initialdata(width + 1, height + 1);
    MapEngine::Edge *entries = data.data();
    // The row and the column name the place; a text position would only
    // confuse, as a long row may be folded over several lines.
    const auto badletter = [this, &map](int row, int pos) {
        const QString &text = map.items.at(row)->value;
        return fail(nullptr, QStringLiteral("map の %1 行目 %2 文字目: 壁の文字 '%3' は使えません")
                                 .arg(row + 1)
                                 .arg(pos + 1)
                                 .arg(shownchar(text, pos)));
    };
    for (int row = 0; row <= 2 * height; ++row) {
        const QChar *text = map.items.at(row)->value.constData();
        MapEngine::Edge *line = entries + (row / 2) * (width + 1);
        if (row % 2 == 0) {
            for (int x = 0; x < width; ++x) {
                const int code = lettercode(hletters, text[2 * x + 2]);
                if (code < 0)
                    return badletter(row, 2 * x + 2);
                line[x].h = static_cast<quint8>(code);
            }
        } else {
            for (int x = 0; x <= width; ++x) {
                const int code = lettercode(vletters, text[2 * x + 1]);
                if (code < 0)
                    return badletter(row, 2 * x + 1);
                line[x].v = static_cast<quint8>(code);
            }
        }
    }
    return true;
}

bool DocumentReader::readnote(const QString &key, const YamlNode &value, Note *note)
{
    if (!value.ismapping())
        return fail(&value, QStringLiteral("note の %1 はマッピングでなければなりません").arg(key));
    const auto field = [&](const char *name, QString *out) {
        const QString fieldname = QLatin1String(name);
        const YamlNode::Ptr node = value.get(fieldname);
        if (!node)
            return true; // a missing field keeps its default
        // Other writers and hand edits leave 1, yes or 2024.01.15 plain: a
        // note field holds text, so any scalar is read as written, and a null
        // (an empty value, ~, null) as the empty text.
        if (!node->isscalar())
            return fail(node.get(), QStringLiteral("note の %1 の %2 は文字列でなければなりません")
                                        .arg(key, fieldname));
        *out = node->resolvedtag() == YamlResolver::nulltag ? QString() : node->value;
        return true;
    };
    return field("mark", &note->mark) && field("detail", &note->detail) &&
           field("forecolor", &note->forecolor) && field("backcolor", &note->backcolor);
}

bool DocumentReader::readnotes(const YamlNode &note)
{
    if (!note.ismapping())
        return fail(&note, QStringLiteral("note はマッピングでなければなりません"));
    notes.reserve(note.pairs.size());
    // World cell key -> the key as the document spells it.
    QHash<QString, QString> keys;
    keys.reserve(note.pairs.size());
    for (const auto &pair : note.pairs) {
        const YamlNode &keynode = *pair.first;
        if (!keynode.isscalar())
            return fail(&keynode, QStringLiteral("note のキーはセルのキー (例: +0000_+0000) "
                                                 "でなければなりません"));
        const QString &key = keynode.value;
        const std::optional<QPoint> view = MapEngine::keytocood(key);
        if (!view)
            return fail(
                &keynode,
                QStringLiteral("note のキー '%1' はセルのキー (例: +0000_+0000) ではありません")
                    .arg(key));
        if (qAbs(qint64(view->x())) > maxcoordinate || qAbs(qint64(view->y())) > maxcoordinate)
            return fail(&keynode, QStringLiteral("note のキー '%1' の座標は -%2 以上 %2 以下で"
                                                 "なければなりません")
                                      .arg(key)
                                      .arg(maxcoordinate));
        // Both bounds hold, so the world coordinates fit an int.
        const qint64 worldx = (qint64(view->x()) - offsetx) * signx;
        const qint64 worldy = (qint64(view->y()) - offsety) * signy;
        const QString world =
            MapEngine::coodtokey(static_cast<int>(worldx), static_cast<int>(worldy));
        // One cell, one note: a second key for the same cell (repeated, or
        // spelt otherwise, as -0000 for +0000) would silently win, and the
        // next save would drop the other.
        const auto earlier = keys.constFind(world);
        if (earlier != keys.constEnd())
            return fail(&keynode,
                        QStringLiteral("note のキー '%1' は '%2' と同じセルを指しています "
                                       "(メモはセルごとに 1 つです)")
                            .arg(key, *earlier));
        keys.insert(world, key);
        Note value;
        if (!readnote(key, *pair.second, &value))
            return false;
        if (value.written())
            notes.insert(world, value);
    }
    return true;
}

bool DocumentReader::read(const YamlNode &root)
{
    if (!root.ismapping())
        return fail(&root, QStringLiteral("文書は map, note, offset, sign, size のマッピングで"
                                          "なければなりません"));
    if (!readsize(root) || !readsign(root) || !readoffset(root))
        return false;
    const YamlNode *map = child(root, QStringLiteral("map"), QStringLiteral("map"));
    const YamlNode *note = child(root, QStringLiteral("note"), QStringLiteral("note"));
    if (!map || !note)
        return false;
    return checkrows(*map) && readrows(*map) && readnotes(*note);
}

bool readutf8(const QByteArray &text, MapEngine &map, QString *error)
{
    const YamlReader::Result yaml = YamlReader::read(text);
    if (!yaml) {
        if (error)
            *error = yaml.error;
        return false;
    }
    DocumentReader reader;
    if (!reader.read(*yaml.root)) {
        if (error)
            *error = reader.error;
        return false;
    }
    map.assign(reader.width, reader.height, reader.signx, reader.signy, reader.offsetx,
               reader.offsety, std::move(reader.data), std::move(reader.notes));
    return true;
}

// What one pass over a file's bytes finds: the offset of the first byte
// that breaks UTF-8 (overlong forms, surrogates and code points beyond
// U+10FFFF included) or -1, and whether there is a NUL anywhere or a CR.
struct ByteCheck
{
    qint64 invalid = -1;
    bool nul = false;
    bool cr = false;
};

ByteCheck checkbytes(const QByteArray &bytes, qint64 from)
{
    ByteCheck check;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qint64 n = bytes.size();
    qint64 i = from;
    while (i < n) {
#ifdef __SSE2__
        // Most of a map is ASCII without NUL or CR: sixteen bytes at a time.
        if (n - i >= 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_setzero_si128()),
                                                 _mm_cmpeq_epi8(b, _mm_set1_epi8('\r')));
            if (_mm_movemask_epi8(_mm_or_si128(b, special)) == 0) {
                i += 16;
                continue;
            }
        }
#endif
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == 0) {
                check.nul = true;
                return check;
            }
            check.cr = check.cr || c == '\r';
            ++i;
            continue;
        }
        const int length = utf8sequence(p + i, n - i);
        if (length == 0) {
            // A NUL further on still says more about the file than this byte.
            check.invalid = i;
            check.nul = std::memchr(p + i, 0, size_t(n - i)) != nullptr;
            return check;
        }
        i += length;
    }
    return check;
}

// CR LF and a lone CR both become LF.
QByteArray unixlineends(const QByteArray &bytes)
{
    if (!bytes.contains('\r'))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\r') {
            out.append(c);
            continue;
        }
        out.append('\n');
        if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
    }
    return out;
}

bool refuse(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

namespace MapReader {

bool loadfromstring(const QString &text, MapEngine &map, QString *error)
{
    if (CanonicalMapReader::read(text, map))
        return true;
    return readutf8(text.toUtf8(), map, error);
}

bool loadfromstringgeneral(const QString &text, MapEngine &map, QString *error)
{
    return readutf8(text.toUtf8(), map, error);
}

bool loadfromfile(const QByteArray &bytes, MapEngine &map, QString *error, QByteArray *writertext,
                  DecodeBuffer *room)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return refuse(error, QStringLiteral("UTF-16 のファイルは読めません。UTF-8 で保存した"
                                            "ファイルを開いてください"));
    const bool bom = bytes.startsWith("\xef\xbb\xbf");
    if (!bom) {
        // Most files: checked while decoded, and read directly when they are
        // the writer's own text.
        QString decoded = room ? room->decodeclean(bytes.constData(), bytes.size())
                               : decodecleanutf8(bytes.constData(), bytes.size());
        if (!decoded.isNull()) {
            if (CanonicalMapReader::read(std::move(decoded), map)) {
                if (writertext)
                    *writertext = bytes;
                return true;
            }
            return readutf8(bytes, map, error);
        }
    }
    if (room)
        room->release();
    const ByteCheck check = checkbytes(bytes, bom ? 3 : 0);
    if (check.nul)
        return refuse(error, QStringLiteral("NUL 文字を含んでいます。UTF-16 など UTF-8 以外の"
                                            "ファイルは読めません"));
    if (check.invalid >= 0)
        return refuse(
            error,
            QStringLiteral("UTF-8 のテキストではありません (%1 バイト目)").arg(check.invalid + 1));
    QByteArray text = bytes;
    if (bom)
        text.remove(0, 3);
    if (check.cr)
        text = unixlineends(text);
    // The text goes to the direct reader to keep what it needs of it.
    QString decoded = decodevalidutf8(text.constData(), text.size());
    if (CanonicalMapReader::read(std::move(decoded), map)) {
        // Bytes the writer would write to the letter are the text itself.
        if (writertext && !bom && !check.cr)
            *writertext = bytes;
        return true;
    }
    return readutf8(text, map, error);
}

} // namespace MapReader
