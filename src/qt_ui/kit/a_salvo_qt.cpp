/*
 * Turns exceptions into a logged line and a message box, so that a failing action does not bring
 * the program down. intentar() guards one action under a title of its own, while
 * entregar_sin_caer() is the wider net for what nothing else caught. Both keep the exception as a
 * pointer and leave the handler before showing anything.
 */
#include "qt_ui/kit/a_salvo_qt.h"

#include "nucleo/errores.h"
#include "qt_ui/kit/dialogos_qt.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>

// Rethrows to recover the exception's real type and choose its text. The pointer must not be null,
// since rethrowing a null one is undefined.
QString texto_de_la_falla(const std::exception_ptr &falla)
{
    try {
        std::rethrow_exception(falla);
    } catch (const ErrorValidacion &e) {
        return e.mensaje();
    } catch (const std::exception &e) {
        return texto_del_error(e);
    } catch (...) {
        return QStringLiteral("Ocurrió un error inesperado.");
    }
}

void mostrar_falla(const QString &titulo, const std::exception_ptr &falla, QWidget *padre)
{
    const QString texto = texto_de_la_falla(falla);
    qCritical().noquote() << titulo << "—" << texto;
    showerror(titulo, texto, padre);
}

bool intentar(QWidget *padre, const QString &titulo, const std::function<void()> &accion)
{
    // A window destroyed by the failing action itself must not become the box's parent.
    const QPointer<QWidget> guardia(padre);
    std::exception_ptr falla;
    try {
        accion();
        return true;
    } catch (...) {
        falla = std::current_exception();
    }
    // The box runs an event loop of its own: never from inside the handler.
    mostrar_falla(titulo, falla, guardia.data());
    return false;
}

bool entregar_sin_caer(const std::function<bool()> &entregar)
{
    // Shared by all calls: while the box is open its event loop can deliver another failing event,
    // which is then logged without stacking a second box.
    static bool mostrando = false;
    std::exception_ptr falla;
    try {
        return entregar();
    } catch (...) {
        falla = std::current_exception();
    }
    const QString texto = texto_de_la_falla(falla);
    qCritical().noquote() << "Falla que ninguna acción atendió:" << texto;
    if (!mostrando) {
        mostrando = true;
        showerror(QStringLiteral("No se pudo completar la acción"),
                  QStringLiteral("No se pudo completar la acción:\n%1\n\nEl programa sigue "
                                 "abierto; lo que no se guardó se puede volver a intentar.")
                      .arg(texto),
                  QApplication::activeWindow());
        mostrando = false;
    }
    // The failed delivery is reported as false, the same value entregar() itself may return.
    return false;
}
