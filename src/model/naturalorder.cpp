#include "naturalorder.h"

namespace {

// Any script's decimal digits count (a Japanese name may use full-width ones).
bool isdigit(QChar c)
{
    return c.isDigit() && c.digitValue() >= 0;
}

// The run of digits in s from i, without its leading zeros: [begin, end).
struct Run
{
    int begin;
    int end;
};

Run digitrun(const QString &s, int i)
{
    int end = i;
    while (end < s.size() && isdigit(s.at(end)))
        ++end;
    int begin = i;
    while (begin + 1 < end && s.at(begin).digitValue() == 0)
        ++begin;
    return {begin, end};
}

// Two numbers of any length, compared by their digits rather than converted:
// a name may hold more digits than any integer type.
int comparenumbers(const QString &a, Run ra, const QString &b, Run rb)
{
    const int lengtha = ra.end - ra.begin;
    const int lengthb = rb.end - rb.begin;
    if (lengtha != lengthb)
        return lengtha < lengthb ? -1 : 1;
    for (int k = 0; k < lengtha; ++k) {
        const int da = a.at(ra.begin + k).digitValue();
        const int db = b.at(rb.begin + k).digitValue();
        if (da != db)
            return da < db ? -1 : 1;
    }
    return 0;
}

int comparechars(QChar a, QChar b)
{
    const QChar fa = a.toCaseFolded();
    const QChar fb = b.toCaseFolded();
    if (fa != fb)
        return fa.unicode() < fb.unicode() ? -1 : 1;
    return 0;
}

} // namespace

int NaturalOrder::compare(const QString &a, const QString &b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (isdigit(a.at(i)) && isdigit(b.at(j))) {
            const Run ra = digitrun(a, i);
            const Run rb = digitrun(b, j);
            if (const int c = comparenumbers(a, ra, b, rb))
                return c;
            i = ra.end;
            j = rb.end;
            continue;
        }
        if (const int c = comparechars(a.at(i), b.at(j)))
            return c;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Equal but for case or leading zeros: the plain comparison decides.
    const int plain = QString::compare(a, b, Qt::CaseSensitive);
    return plain < 0 ? -1 : (plain > 0 ? 1 : 0);
}
