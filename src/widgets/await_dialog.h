#pragma once

// Awaiting a dialog widget's answer without a nested event loop.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <optional>
#include <type_traits>
#include <utility>

namespace await_dialog_detail {

// Holds the answer and resumes the waiting coroutine from the event loop,
// never from inside the dialog's signal or destructor.
template <typename Value>
class Wait {
public:
    struct Awaiter {
        Wait* wait;
        bool await_ready() const noexcept { return wait->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { wait->m_waiter = waiter; }
        std::optional<Value> await_resume() { return std::move(wait->m_value); }
    };
    Awaiter untilFinished() { return Awaiter{this}; }

    QObject* receiver() { return &m_receiver; }

    void finish(std::optional<Value> value) {
        if (m_done) return;
        m_done = true;
        m_value = std::move(value);
        // Dropped with the receiver if the awaiting coroutine is gone first.
        QMetaObject::invokeMethod(
            &m_receiver, [this] { if (m_waiter) std::exchange(m_waiter, {}).resume(); },
            Qt::QueuedConnection);
    }

private:
    QObject m_receiver;
    std::coroutine_handle<> m_waiter;
    std::optional<Value> m_value;
    bool m_done = false;
};

}  // namespace await_dialog_detail

// Waits until `dialog` emits `finished` and yields the value it carried, or
// nothing when the dialog is destroyed first (closed with its window) or
// `context` is destroyed first (the dialog then goes too). Once resolved the
// dialog is deleted later, so the caller hands it over: create it, connect
// what else it needs, show it, and await this.
//
//     auto* confirm = new QuestionDialog(question, window);
//     confirm->open();
//     auto answer = co_await awaitDialog(confirm, &QuestionDialog::answered, screen);
template <typename Dialog, typename Sender, typename Argument>
    requires std::is_base_of_v<Sender, Dialog> && std::is_base_of_v<QWidget, Dialog>
QCoro::Task<std::optional<std::remove_cvref_t<Argument>>> awaitDialog(Dialog* dialog,
                                                                      void (Sender::*finished)(Argument),
                                                                      QWidget* context = nullptr) {
    using Value = std::remove_cvref_t<Argument>;
    await_dialog_detail::Wait<Value> wait;
    QPointer<Dialog> guarded(dialog);
    if (!dialog) co_return std::nullopt;
    QObject::connect(dialog, finished, wait.receiver(),
                     [&wait](Argument value) { wait.finish(Value(value)); });
    QObject::connect(dialog, &QObject::destroyed, wait.receiver(), [&wait] { wait.finish(std::nullopt); });
    if (context && context != dialog) {
        QObject::connect(context, &QObject::destroyed, wait.receiver(), [&wait, guarded] {
            if (guarded) guarded->deleteLater();
            wait.finish(std::nullopt);
        });
    }
    std::optional<Value> result = co_await wait.untilFinished();
    if (guarded) guarded->deleteLater();
    co_return result;
}
