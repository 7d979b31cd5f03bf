#include "qt_ui/shell/barra_superior_qt.h"

#include <gtest/gtest.h>

TEST(BarraSuperior, ElNombreDelNegocioCedeAntesQueElDelEmpleado)
{
    struct Caso
    {
        int resto;
        int negocio, empleado; // what each gets
    };
    // The business wants 400 (its first word 90), the employee 250 (the first name 60).
    const Caso casos[] = {
        {700, 400, 250}, // room for both
        {650, 400, 250},
        {500, 250, 250}, // the business name gives way
        {340, 90, 250},
        {339, 0, 250}, // hidden, its room to the employee
        {200, 0, 200}, // then the employee's, down to the first name
        {60, 0, 60},
        {10, 0, 60}, // never below: the bar scrolls
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.resto);
        const Reparto r = repartir_nombres(c.resto, 400, 90, 250, 60);
        EXPECT_EQ(r.negocio, c.negocio);
        EXPECT_EQ(r.empleado, c.empleado);
    }
}

TEST(BarraSuperior, ElTextoCortoDejaElIconoYLaCuenta)
{
    const struct
    {
        const char *completo, *corto;
    } casos[] = {
        {"🔔 Alertas (3)", "🔔 3"},
        {"🧾 Cuentas por cobrar (12)", "🧾 12"},
        {"📝 Notas", "📝"},
        {"📝 Notas (2)", "📝 2"},
        {"🏷 Promociones (0)", "🏷 0"},
        {"Cambiar de usuario", "Cambiar de usuario"}, // no icon: it stays whole
        {"📝", "📝"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(texto_corto_de_barra(QString::fromUtf8(c.completo)), QString::fromUtf8(c.corto))
            << c.completo;
}
