/*
 * Works out package money figures from rows and prices handed to it; it reads and stores nothing
 * itself. The functions are independent of each other, but the form's summary and its
 * dearer-than-loose check share one tolerance, so they agree on when two prices differ.
 */
#include "tienda/paquetes_comun.h"

#include "database/utilidades.h"
#include "nucleo/numeros.h"

#include <algorithm>

namespace paquetes_comun {

double ahorro_de(const Fila &paquete)
{
    const std::optional<double> especial = a_numero(paquete[QStringLiteral("precio_especial")]);
    // A special price of 0 counts as no special price, so it never shows the whole loose total as
    // a saving.
    if (!especial || *especial == 0.0)
        return 0.0;
    return std::max(0.0, paquete.numero(QStringLiteral("precio_normal")) - *especial);
}

QString nombre_de_articulo(const Fila &articulo)
{
    return utilidades::nombre_con_variante(articulo.texto(QStringLiteral("nombre_producto")),
                                           utilidades::descripcion_de_variante(articulo));
}

double precio_normal(const Filas &articulos)
{
    double suma = 0.0;
    for (const Fila &a : articulos)
        suma += a.numero(QStringLiteral("cantidad")) * a.numero(QStringLiteral("precio_venta_efectivo"));
    return redondear2(suma);
}

QString resumen(double normal, std::optional<double> especial)
{
    QString texto = QStringLiteral("Sueltos: %1").arg(formato_dinero(normal));
    if (especial && *especial != 0.0) {
        // With 120 loose, a price of 90 leaves 30 and reads as a saving, 125 leaves -5 and gives
        // the warning, and an equal price adds nothing.
        const double diferencia = normal - *especial;
        if (diferencia > TOLERANCIA_PRECIO)
            texto += QStringLiteral("  ·  Se ahorra %1").arg(formato_dinero(diferencia));
        else if (diferencia < -TOLERANCIA_PRECIO)
            texto += QStringLiteral("  ·  ⚠ Cuesta %1 MÁS que sueltos").arg(formato_dinero(-diferencia));
    }
    return texto;
}

bool mas_caro(double normal, std::optional<double> especial)
{
    return especial && *especial - normal > TOLERANCIA_PRECIO;
}

} // namespace paquetes_comun
