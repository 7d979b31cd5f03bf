#pragma once
// Runs a blocking call (a request to an outside service) on a thread of its own while the calling
// thread keeps serving its events, so the windows repaint and their buttons answer meanwhile; the
// caller gets the result as if it had made the call itself. Without an application event loop
// (core tests, a server thread) the call simply runs in place.
//
// Events are served while waiting: a window that calls this must keep the user from starting a
// second request meanwhile (disable the button) and must not be destroyed by what it serves.

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

template <typename F>
std::invoke_result_t<F> sin_congelar(F trabajo)
{
    using T = std::invoke_result_t<F>;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return trabajo();
    // The worker only fills the slot and knocks; the loop lives until it has knocked and the
    // thread is joined before anything here goes out of scope.
    auto resultado = std::make_shared<std::optional<T>>();
    QEventLoop bucle;
    std::thread hilo([resultado, &trabajo, &bucle] {
        resultado->emplace(trabajo());
        QMetaObject::invokeMethod(&bucle, &QEventLoop::quit, Qt::QueuedConnection);
    });
    bucle.exec();
    hilo.join();
    return std::move(**resultado);
}
