#pragma once
// The checkout page until the checkout screen exists: the placeholder page with the checkout's
// interface. It never holds a sale; the shift actions only say that they are not available yet,
// so an open shift stays open.

#include "qt_ui/caja/caja_interfaz_qt.h"
#include "qt_ui/shell/registro_pantallas_qt.h"

class CajaProvisional : public PantallaProvisional, public CajaInterfaz
{
    Q_OBJECT
public:
    using PantallaProvisional::PantallaProvisional;

    QList<Registro> ventas_en_espera() const override { return {}; }
    void _ver_en_espera() override {}
    void _cerrar_turno() override;
    void _turno() override;
    void _buscar() override {}
};
