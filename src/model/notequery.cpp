#include "notequery.h"

#include <algorithm>

namespace {

constexpr char16_t voicedmark = 0x3099;
constexpr char16_t semivoicedmark = 0x309A;

bool iscombiningvoice(uint c)
{
    return c == voicedmark || c == semivoicedmark;
}

// The code point at i and how many units it takes; a lone surrogate is read
// as itself.
uint codepointat(const QString &s, int i, int *units)
{
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

// A half-width or full-width form read as its ordinary one: the narrow and
// wide compatibility forms decompose to exactly one character.
uint widthfolded(uint c)
{
    if (c < 0x3000)
        return c;
    const auto tag = QChar::decompositionTag(c);
    if (tag != QChar::Narrow && tag != QChar::Wide)
        return c;
    const QString plain = QChar::decomposition(c);
    int units = 0;
    return plain.isEmpty() ? c : codepointat(plain, 0, &units);
}

// The kana with a voiced or semi-voiced mark joined, or 0 when the two do not
// make one character.
uint composedvoice(QChar kana, uint mark)
{
    if (kana.isSurrogate())
        return 0;
    QString pair(kana);
    pair += QChar(char16_t(mark));
    const QString composed = pair.normalized(QString::NormalizationForm_C);
    return composed.size() == 1 ? composed.at(0).unicode() : 0;
}

void append(QString &out, uint c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

} // namespace

NoteQuery::NoteQuery(const QString &text)
{
    const QStringList words = fold(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &w : words) {
        if (!_words.contains(w))
            _words.append(w);
    }
    // A long word is the rarer one: trying it first rejects most notes sooner.
    std::stable_sort(_words.begin(), _words.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

QString NoteQuery::fold(const QString &s, QVector<int> *origin)
{
    QString out;
    out.reserve(s.size());
    if (origin) {
        origin->clear();
        origin->reserve(s.size() + 1);
    }
    for (int i = 0; i < s.size();) {
        int units = 1;
        uint c = codepointat(s, i, &units);
        if (c < 0x80) {
            // Most notes are mostly ASCII and Japanese: keep this path short.
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else {
            c = QChar::toCaseFolded(widthfolded(c));
        }
        const bool space =
            c == ' ' || c == '\t' || c == '\n' || c == '\r' || (c >= 0x80 && QChar::isSpace(c));
        if (space) {
            if (out.isEmpty() || out.at(out.size() - 1) != QLatin1Char(' ')) {
                out += QLatin1Char(' ');
                if (origin)
                    origin->append(i);
            }
        } else if (const uint voiced = iscombiningvoice(c) && !out.isEmpty()
                                           ? composedvoice(out.at(out.size() - 1), c)
                                           : 0) {
            // ｶﾞ and カ with a combining mark both read as ガ: the mark joins
            // the character before it, whose origin stays where it began.
            out[out.size() - 1] = QChar(char16_t(voiced));
        } else {
            append(out, c);
            if (origin) {
                origin->append(i);
                if (QChar::requiresSurrogates(c))
                    origin->append(i);
            }
        }
        i += units;
    }
    if (origin)
        origin->append(s.size());
    return out;
}

bool NoteQuery::matchesfolded(const QString &foldedmark, const QString &foldeddetail) const
{
    for (const QString &w : _words) {
        if (!foldedmark.contains(w) && !foldeddetail.contains(w))
            return false;
    }
    return true;
}

bool NoteQuery::matches(const QString &mark, const QString &detail) const
{
    return matchesfolded(fold(mark), fold(detail));
}

QVector<NoteQuery::Span> NoteQuery::spans(const QString &text) const
{
    if (_words.isEmpty())
        return {};
    QVector<int> origin;
    const QString folded = fold(text, &origin);
    // Marks every folded unit some word covers, then reads the runs back.
    QVector<bool> covered(folded.size(), false);
    for (const QString &w : _words) {
        for (int at = folded.indexOf(w); at >= 0; at = folded.indexOf(w, at + 1))
            std::fill(covered.begin() + at, covered.begin() + at + w.size(), true);
    }
    QVector<Span> out;
    for (int a = 0; a < folded.size();) {
        if (!covered.at(a)) {
            ++a;
            continue;
        }
        int b = a;
        while (b < folded.size() && covered.at(b))
            ++b;
        out.append({origin.at(a), origin.at(b) - origin.at(a)});
        a = b;
    }
    return out;
}
