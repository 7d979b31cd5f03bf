#pragma once
// No failure ever leaves an action of a window. The store, a device or the network may fail at
// any moment (another register holding the shop file, a disk that filled up); the cashier then
// reads what happened in Spanish, under the window's own title, and the window stays as it was,
// with everything typed still in it. The store's units of work have rolled back by then, so
// nothing is left half-written.
//
// Qt ends the program when an exception reaches its event loop, and the cart and the held sales
// live only in memory: the application's last net (entregar_sin_caer) catches whatever an action
// did not.

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// What to tell the cashier about a failure: a broken rule's sentence as it came; for a failure of
// the store its Spanish sentence with SQLite's detail; any other failure's text.
QString texto_de_la_falla(const std::exception_ptr &falla);

// Shows the failure in an error box titled `titulo` over `padre` and writes it to the log.
void mostrar_falla(const QString &titulo, const std::exception_ptr &falla, QWidget *padre);

// Runs `accion`; true when it ended without a failure. Any failure is shown under `titulo` over
// `padre` and ends the action there.
bool intentar(QWidget *padre, const QString &titulo, const std::function<void()> &accion);

// The same as a slot: what a button or a key runs, for `connect`.
template <typename Accion>
auto a_salvo(QWidget *padre, const QString &titulo, Accion accion)
{
    return [padre, titulo, accion = std::move(accion)]() mutable {
        intentar(padre, titulo, [&accion] { accion(); });
    };
}

// The application's last net: runs `entregar` (Qt's delivery of one event) and catches whatever
// escapes it. The failure is logged and shown in a box of its own (only one at a time: a failure
// while that box is open is only logged). Returns what `entregar` returned, or false.
bool entregar_sin_caer(const std::function<bool()> &entregar);
