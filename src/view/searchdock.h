#pragma once

#include <QDockWidget>

class QLabel;
class QLineEdit;
class QListView;
class QTimer;
class SearchResults;

// The dock titled "検索": a query field, a line saying how many notes were
// found on how many floors, and the list of results. It searches nothing
// itself: it says when the query has settled (a short pause after the last
// keystroke) and which result the user chose.
class SearchDock : public QDockWidget
{
    Q_OBJECT
public:
    // The pause after a keystroke before the query counts, in milliseconds.
    static constexpr int QUERY_PAUSE_MS = 150;

    explicit SearchDock(QWidget *parent = nullptr);

    SearchResults *results() const { return _results; }
    QLineEdit *queryfield() const { return _query; }
    QListView *list() const { return _list; }
    QString query() const;

    // Shows the dock and puts the focus in the query, its text selected.
    void focusquery();
    // The row selected, or -1.
    int currentrow() const;
    void setcurrentrow(int row);
    // Whether a search is still going on; the summary says so.
    void setsearching(bool searching);
    // Rewrites the summary from the results.
    void updatesummary();

signals:
    // The query has settled after typing.
    void querysettled(const QString &query);
    // Enter or a double click on a row.
    void resultactivated(int row);
    // Escape in the dock: the canvas takes the focus back.
    void escaped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *_query;
    QLabel *_summary;
    QListView *_list;
    SearchResults *_results;
    QTimer *_pause;
    bool _searching = false;
};
