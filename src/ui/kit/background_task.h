// Network work of a dialog, off the user-interface thread: `work` runs on Qt's global thread
// pool (which the application waits for when it ends), and `deliver` runs afterwards on the
// user-interface thread with its result, unless `receiver` is gone by then. The caller drops
// results it no longer wants (after Escape, or a newer request) by its own request number or
// cancel flag.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <utility>

namespace lumen::kit {

template <class Result>
void RunInBackground(QObject* receiver, std::function<Result()> work,
                     std::function<void(Result)> deliver) {
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start(
        [guard, work = std::move(work), deliver = std::move(deliver)]() mutable {
            auto result = std::make_shared<Result>(work());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, deliver = std::move(deliver), result] {
                    if (guard) deliver(std::move(*result));
                },
                Qt::QueuedConnection);
        });
}

}  // namespace lumen::kit
