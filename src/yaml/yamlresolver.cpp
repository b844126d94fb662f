#include "yamlresolver.h"

#include <QRegularExpression>

#include <limits>

namespace YamlResolver {

const QString strtag = QStringLiteral("tag:yaml.org,2002:str");
const QString inttag = QStringLiteral("tag:yaml.org,2002:int");
const QString floattag = QStringLiteral("tag:yaml.org,2002:float");
const QString booltag = QStringLiteral("tag:yaml.org,2002:bool");
const QString nulltag = QStringLiteral("tag:yaml.org,2002:null");
const QString timestamptag = QStringLiteral("tag:yaml.org,2002:timestamp");
const QString mergetag = QStringLiteral("tag:yaml.org,2002:merge");
const QString valuetag = QStringLiteral("tag:yaml.org,2002:value");
const QString maptag = QStringLiteral("tag:yaml.org,2002:map");
const QString seqtag = QStringLiteral("tag:yaml.org,2002:seq");

namespace {

// The regular expressions of the YAML 1.1 type repository, unchanged except
// that y, Y, n and N are left out of bool: every reader in use takes them for
// texts, and a file that says "n" means the letter.
const QRegularExpression &boolpattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        "yes|Yes|YES|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF")));
    return re;
}

const QRegularExpression &intpattern()
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[-+]?0b[0-1_]+"
                                                           "|[-+]?0[0-7_]+"
                                                           "|[-+]?(?:0|[1-9][0-9_]*)"
                                                           "|[-+]?0x[0-9a-fA-F_]+"
                                                           "|[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+")));
    return re;
}

const QRegularExpression &floatpattern()
{
    // In YAML 1.1 the exponent needs its sign and a decimal point is required.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[-+]?(?:[0-9][0-9_]*)?\\.[0-9.]*(?:[eE][-+][0-9]+)?"
                       "|[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*"
                       "|[-+]?\\.(?:inf|Inf|INF)"
                       "|\\.(?:nan|NaN|NAN)")));
    return re;
}

const QRegularExpression &nullpattern()
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("~|null|Null|NULL|")));
    return re;
}

// Blanks may stand before a numeric time zone too, as in the type's own
// example "2001-12-14 21:59:43.10 -5".
const QRegularExpression &timestamppattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]"
                       "|[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?"
                       "(?:[Tt]|[ \\t]+)[0-9][0-9]?:[0-9][0-9]:[0-9][0-9]"
                       "(?:\\.[0-9]*)?"
                       "(?:[ \\t]*(?:Z|[-+][0-9][0-9]?(?::[0-9][0-9])?))?")));
    return re;
}

// Plain texts that resolve() reads as texts but the resolver most
// LibYAML-based readers share types as floats: it allows underscores after
// the point and a leading point without a sign (".5_", "1._5"; its older
// releases any run of digits and underscores after a leading point). The
// writers quote them too. The letters y and n stay plain: that resolver reads
// them as texts, and the document's own key y is one.
const QRegularExpression &foreignpattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[-+]?[0-9][0-9_]*\\.[0-9_]*(?:[eE][-+][0-9]+)?"
                       "|\\.[0-9_]+(?:[eE][-+][0-9]+)?")));
    return re;
}

bool matches(const QRegularExpression &re, const QString &text)
{
    return re.match(text).hasMatch();
}

// Accumulates digits of one base into a magnitude, refusing overflow.
bool adddigit(quint64 &value, quint64 base, int digit)
{
    if (value > (std::numeric_limits<quint64>::max() - quint64(digit)) / base)
        return false;
    value = value * base + quint64(digit);
    return true;
}

bool parsedigits(const QString &digits, int base, quint64 &value)
{
    for (const QChar c : digits) {
        if (c == QLatin1Char('_'))
            continue;
        const int digit = c.isDigit() ? c.digitValue() : c.toLower().unicode() - 'a' + 10;
        if (!adddigit(value, quint64(base), digit))
            return false;
    }
    return true;
}

// Base 60: groups separated by colons, each one a sexagesimal digit but the first.
bool parsesexagesimal(const QString &digits, quint64 &value)
{
    const QStringList groups = digits.split(QLatin1Char(':'));
    for (int i = 0; i < groups.size(); ++i) {
        quint64 group = 0;
        if (!parsedigits(groups.at(i), 10, group))
            return false;
        if (i == 0) {
            value = group;
        } else if (value > (std::numeric_limits<quint64>::max() - group) / 60) {
            return false;
        } else {
            value = value * 60 + group;
        }
    }
    return true;
}

} // namespace

// Every implicit type but str begins with one of these characters; most texts
// are settled here without a regular expression.
bool mayhavetype(QChar first)
{
    static const QString starts = QStringLiteral("0123456789+-.~<=yYnNtTfFoO");
    return starts.contains(first);
}

QString resolve(const QString &plain)
{
    if (plain.isEmpty())
        return nulltag;
    if (!mayhavetype(plain.at(0)))
        return strtag;
    if (matches(nullpattern(), plain))
        return nulltag;
    if (matches(boolpattern(), plain))
        return booltag;
    if (matches(intpattern(), plain))
        return inttag;
    if (matches(floatpattern(), plain))
        return floattag;
    if (matches(timestamppattern(), plain))
        return timestamptag;
    if (plain == QLatin1String("<<"))
        return mergetag;
    if (plain == QLatin1String("="))
        return valuetag;
    return strtag;
}

bool plainsafe(const QString &text)
{
    return resolve(text) == strtag && !matches(foreignpattern(), text);
}

std::optional<qint64> toint(const QString &text)
{
    if (!matches(intpattern(), text))
        return std::nullopt;
    QString digits = text;
    bool negative = false;
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        negative = digits.at(0) == QLatin1Char('-');
        digits.remove(0, 1);
    }
    quint64 magnitude = 0;
    bool ok = false;
    if (digits.contains(QLatin1Char(':')))
        ok = parsesexagesimal(digits, magnitude);
    else if (digits.startsWith(QLatin1String("0b")))
        ok = parsedigits(digits.mid(2), 2, magnitude);
    else if (digits.startsWith(QLatin1String("0x")))
        ok = parsedigits(digits.mid(2), 16, magnitude);
    else if (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        ok = parsedigits(digits.mid(1), 8, magnitude);
    else
        ok = parsedigits(digits, 10, magnitude);
    if (!ok)
        return std::nullopt;
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return std::nullopt;
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

std::optional<bool> tobool(const QString &text)
{
    if (!matches(boolpattern(), text))
        return std::nullopt;
    const QString lower = text.toLower();
    return lower == QLatin1String("yes") || lower == QLatin1String("true") ||
           lower == QLatin1String("on");
}

} // namespace YamlResolver
