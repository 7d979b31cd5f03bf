/*
 * Answers both shift actions of the placeholder checkout page with one shared notice, shown over
 * the page's top-level window, and changes nothing.
 */
#include "qt_ui/caja/caja_provisional_qt.h"

#include "qt_ui/kit/dialogos_qt.h"

namespace {

void avisar_que_falta(QWidget *padre)
{
    showinfo(QStringLiteral("Turno de caja"),
             QStringLiteral("El turno de caja y su corte todavía no están disponibles en esta "
                            "versión."),
             padre);
}

} // namespace

void CajaProvisional::_cerrar_turno()
{
    avisar_que_falta(window());
}

void CajaProvisional::_turno()
{
    avisar_que_falta(window());
}
