/*
 * Holds a query field, a summary line and a list of results. It does no searching itself:
 * querysettled tells that the text has come to rest, and the results model's row signals bring the
 * summary up to date. Enter in the query or activating a line in the list emits resultactivated
 * with the row, and Escape emits escaped.
 */
#include "searchdock.h"

#include "searchresultdelegate.h"
#include "searchresults.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

SearchDock::SearchDock(QWidget *parent) : QDockWidget(QStringLiteral("検索"), parent)
{
    // QMainWindow saves and restores a dock's place by this name.
    setObjectName(QStringLiteral("searchdock"));
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    _query = new QLineEdit(body);
    _query->setObjectName(QStringLiteral("searchquery"));
    _query->setPlaceholderText(QStringLiteral("マークと詳細を検索 (空欄ですべてのメモ)"));
    _query->setClearButtonEnabled(true);
    layout->addWidget(_query);

    _summary = new QLabel(body);
    _summary->setObjectName(QStringLiteral("searchsummary"));
    _summary->setWordWrap(true);
    layout->addWidget(_summary);

    _results = new SearchResults(this);
    _list = new QListView(body);
    _list->setObjectName(QStringLiteral("searchresults"));
    _list->setModel(_results);
    _list->setItemDelegate(new SearchResultDelegate(_list));
    // Every line is one text line: the view can skip measuring 100,000 rows.
    _list->setUniformItemSizes(true);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(_list, 1);
    setWidget(body);

    _pause = new QTimer(this);
    _pause->setSingleShot(true);
    _pause->setInterval(QUERY_PAUSE_MS);
    // Each change starts the pause afresh, so a run of typing gives one querysettled, with the
    // text as it is when the timer fires.
    connect(_query, &QLineEdit::textChanged, _pause, qOverload<>(&QTimer::start));
    connect(_pause, &QTimer::timeout, this, [this] { emit querysettled(query()); });
    // Enter in the query goes to the selected result, or the first one.
    connect(_query, &QLineEdit::returnPressed, this, [this] {
        // Enter does not wait for the pause; stopping the timer keeps the same text from being
        // sent twice. The row is picked after the signal, so results changed by a directly
        // connected slot already count.
        if (_pause->isActive()) {
            _pause->stop();
            emit querysettled(query());
        }
        const int row = currentrow() >= 0 ? currentrow() : (_results->rowCount() > 0 ? 0 : -1);
        if (row >= 0)
            emit resultactivated(row);
    });
    connect(_list, &QListView::activated, this,
            [this](const QModelIndex &index) { emit resultactivated(index.row()); });
    // The counts come from the model, so the line is rewritten when rows change; typing alone does
    // not touch it.
    connect(_results, &QAbstractItemModel::rowsInserted, this, &SearchDock::updatesummary);
    connect(_results, &QAbstractItemModel::rowsRemoved, this, &SearchDock::updatesummary);
    connect(_results, &QAbstractItemModel::modelReset, this, &SearchDock::updatesummary);
    _query->installEventFilter(this);
    _list->installEventFilter(this);
    updatesummary();
}

QString SearchDock::query() const
{
    return _query->text();
}

void SearchDock::focusquery()
{
    show();
    raise();
    _query->setFocus(Qt::ShortcutFocusReason);
    _query->selectAll();
}

int SearchDock::currentrow() const
{
    const QModelIndex index = _list->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// A row with no valid index leaves no result current.
void SearchDock::setcurrentrow(int row)
{
    const QModelIndex index = _results->index(row, 0);
    _list->setCurrentIndex(index);
    if (index.isValid())
        _list->scrollTo(index);
}

void SearchDock::setsearching(bool searching)
{
    _searching = searching;
    updatesummary();
}

void SearchDock::updatesummary()
{
    // A query of blanks counts as empty here, though query() returns it untrimmed. Both texts take
    // the floors first, then the notes.
    QString text = query().trimmed().isEmpty() ? QStringLiteral("すべてのメモ: %1 フロアに %2 件")
                                               : QStringLiteral("%1 フロアの %2 件のメモが一致");
    text = text.arg(_results->floorcount()).arg(_results->notecount());
    if (_searching)
        text += QStringLiteral(" (検索中…)");
    const QStringList failed = _results->failures();
    // Joined on rather than put in with arg(), so a % in a message stays as it is.
    if (!failed.isEmpty())
        text += QStringLiteral("\n読めないフロア: ") + failed.join(QStringLiteral("; "));
    _summary->setText(text);
}

bool SearchDock::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            // Taken from the query and the list alike; neither sees the key.
            emit escaped();
            return true;
        }
        // Up and down in the query move through the results, as in a
        // completer, so that the hands stay on the keys.
        if (watched == _query && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            const int count = _results->rowCount();
            if (count > 0) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                // With nothing current, Down takes the first row and Up the last. Otherwise the
                // move stops at the ends: of 5 rows, Down on row 4 stays there.
                const int row = currentrow() < 0 ? (step > 0 ? 0 : count - 1)
                                                 : std::clamp(currentrow() + step, 0, count - 1);
                setcurrentrow(row);
            }
            // Taken without results too, so the query field does not act on these keys.
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}
