#pragma once
// What the main window and its top-bar dialogs use of the checkout screen: the held sales, bringing
// the first one back, the cash count, the shift button's action and the catalogue search. The
// checkout screen implements it beside its screen base; the window finds it on the page `ventas`.

#include "nucleo/registro.h"

#include <QList>

class CajaInterfaz
{
public:
    virtual ~CajaInterfaz() = default;

    // The held sales in the order they were held: records with `hora` (local time text
    // "yyyy-MM-dd HH:mm:ss", may be missing) and `carrito`.
    virtual QList<Registro> ventas_en_espera() const = 0;
    // Puts the first held sale back in the cart.
    virtual void _ver_en_espera() = 0;
    // Runs the cash count of the open shift; it may be cancelled and leave the shift open.
    virtual void _cerrar_turno() = 0;
    // Opens a shift when none is open, else runs the cash count.
    virtual void _turno() = 0;
    // Runs the catalogue search again, so that it stops offering old stock.
    virtual void _buscar() = 0;
};
