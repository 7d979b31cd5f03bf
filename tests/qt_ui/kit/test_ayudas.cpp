/*
 * Checks that a button's help is found by its normalised caption: icons, bracketed counters and
 * surplus or no-break spaces go, and capitals become small, so a caption whose counter changes
 * keeps its help.
 */
#include "qt_ui/kit/ayudas_qt.h"

#include <gtest/gtest.h>

TEST(Ayudas, LaAyudaSeBuscaPorElTextoNormalizado)
{
    struct Caso
    {
        const char *boton;
        const char *clave;
        // False when the caption normalises properly but has no entry; ayuda_de then returns an
        // empty text.
        bool tiene_ayuda;
    };
    const Caso casos[] = {
        {"📋 En espera (0)", "en espera", true},
        {"📋 En espera ( 3 )", "en espera", true},
        {"↩ Devolución", "devolución", true},
        {"⏸ Venta en espera", "venta en espera", true},
        {"💳  Cobrar\u00a0en terminal", "cobrar en terminal", true},
        {"💰 Abrir turno", "abrir turno", true},
        {"🔒 Cerrar turno", "cerrar turno", true},
        {"🧹 Vaciar", "vaciar", true},
        {"+ Nuevo", "nuevo", false},
        {"Guardar", "guardar", false},
        {"Cancelar", "cancelar", false},
        {"Lista 2/3 - A", "lista 2/3 - a", false},
        {"Servicio (12)!", "servicio", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.boton);
        EXPECT_EQ(texto_normalizado(QString::fromUtf8(c.boton)), QString::fromUtf8(c.clave));
        EXPECT_EQ(!ayuda_de(QString::fromUtf8(c.boton)).isEmpty(), c.tiene_ayuda);
    }
    EXPECT_EQ(ayuda_de("Vaciar"),
              "Quita TODO lo del carrito de una vez. Lo ya cobrado no se toca.");
    // The nine rows with help reach eight different keys, because two of them share "en espera".
    EXPECT_EQ(AYUDAS_BOTONES().size(), 8);
}
