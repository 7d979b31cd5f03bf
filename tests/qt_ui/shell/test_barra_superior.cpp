#include "qt_ui/shell/barra_superior_qt.h"

#include <gtest/gtest.h>

TEST(BarraSuperior, ElNombreDelNegocioCedeAntesQueElDelEmpleado)
{
    struct Caso
    {
        int resto;
        int negocio, empleado; // what each gets
    };
    // The business wants 400 (at least 24), the employee 250 (at least 60, the first name).
    const Caso casos[] = {
        {700, 400, 250}, // room for both
        {650, 400, 250},
        {500, 250, 250}, // the business name gives way
        {274, 24, 250},
        {200, 24, 176}, // then the employee's, down to the first name
        {84, 24, 60},
        {10, 24, 60}, // never below: the bar scrolls
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.resto);
        const Reparto r = repartir_nombres(c.resto, 400, 24, 250, 60);
        EXPECT_EQ(r.negocio, c.negocio);
        EXPECT_EQ(r.empleado, c.empleado);
    }
}
