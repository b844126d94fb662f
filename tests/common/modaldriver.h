#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Helpers for driving the canvas and modal dialogs in view tests.
namespace modaldriver {

// Runs handler on the modal dialog of type Dialog once it shows, from inside
// its own event loop: first at the next turn of the loop, then every 10 ms.
// Gives up after about tries * 10 ms, so a dialog that never opens fails the
// test instead of hanging it; a dialog the handler left open (a failed check
// inside it returns early) is closed.
template <class Dialog>
void whenmodal(std::function<void(Dialog *)> handler, int tries = 500, int delay = 0)
{
    QTimer::singleShot(delay, [handler, tries] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            QPointer<Dialog> alive(dialog);
            handler(dialog);
            if (alive && alive->isVisible())
                alive->close();
            return;
        }
        if (tries > 0)
            whenmodal<Dialog>(handler, tries - 1, 10);
    });
}

// Closes any modal widget that shows while *guard lives and counts it, so a
// test of "nothing opens" fails on the count rather than hanging in exec().
class ModalGuard
{
public:
    ModalGuard() : _count(std::make_shared<int>(0)), _timer(new QTimer)
    {
        _timer->setInterval(5);
        auto count = _count;
        QObject::connect(_timer, &QTimer::timeout, [count] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++*count;
                modal->close();
            }
        });
        _timer->start();
    }
    ~ModalGuard() { delete _timer; }
    ModalGuard(const ModalGuard &) = delete;
    ModalGuard &operator=(const ModalGuard &) = delete;
    int opened() const { return *_count; }

private:
    std::shared_ptr<int> _count;
    QTimer *_timer;
};

// Sends a mouse event through QApplication::notify, so that the application's
// event filters see it; Qt Test's mouseMove sends no move without a button
// on the offscreen platform.
inline bool sendmouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    return QApplication::sendEvent(widget, &event);
}

inline void press(QWidget *w, const QPoint &pos, Qt::MouseButton button,
                  Qt::MouseButtons buttons = Qt::NoButton)
{
    sendmouse(w, QEvent::MouseButtonPress, pos, button,
              buttons ? buttons : Qt::MouseButtons(button));
}

inline void move(QWidget *w, const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    sendmouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

inline void release(QWidget *w, const QPoint &pos, Qt::MouseButton button,
                    Qt::MouseButtons remaining = Qt::NoButton)
{
    sendmouse(w, QEvent::MouseButtonRelease, pos, button, remaining);
}

// A press, moves to each point with the button held, and a release at the last one.
inline void drag(QWidget *w, const QPoint &from, std::initializer_list<QPoint> through,
                 Qt::MouseButton button = Qt::LeftButton)
{
    press(w, from, button);
    QPoint last = from;
    for (const QPoint &p : through) {
        move(w, p, button);
        last = p;
    }
    release(w, last, button);
}

} // namespace modaldriver
