// The checkout page in the main window on the two screens of the shop's counters: the total and
// "Finalizar venta" always in view, with the cart and the results tall enough to work with,
// whether the not-found notice shows or the cart holds many lines.
#include "caja/carrito.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/shell/ventana_principal_qt.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Whole rows a table shows at its current height.
int renglones_visibles(QTableView *t)
{
    const int alto = t->viewport()->height();
    const int renglon = t->verticalHeader()->defaultSectionSize();
    return renglon > 0 ? alto / renglon : 0;
}

bool dentro_de_la_ventana(QWidget *w)
{
    const QRect en_ventana(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return w->isVisible() && w->window()->rect().contains(en_ventana);
}

struct Pantalla
{
    QSize tamano;
    int carrito;    // cart lines that must show
    int resultados; // result rows that must show
};

} // namespace

class CajaEnPantalla : public ConCaja, public ::testing::WithParamInterface<Pantalla>
{
protected:
    void SetUp() override
    {
        ConCaja::SetUp();
        // Six figures in the total: its large type must not push "Finalizar venta" aside.
        for (int i = 0; i < 8; ++i)
            articulo(QStringLiteral("Cuaderno profesional de raya %1").arg(i + 1),
                     11500.0 + 1111.0 * i, 50, QStringLiteral("7500%1").arg(i));
        abrir();
    }
    void TearDown() override
    {
        ventana.reset();
        ConCaja::TearDown();
    }

    TabVentas *mostrar()
    {
        const Pantalla p = GetParam();
        const qint64 id = db->listar_empleados().first().entero(QStringLiteral("id"));
        ventana = std::make_unique<VentanaPrincipal>(*db, *db->obtener_empleado(id));
        ventana->carpeta_respaldos = sub(QStringLiteral("respaldos"));
        // Maximized, as the program shows it: the whole screen below the title bar.
        ventana->setGeometry(QRect(QPoint(0, ALTO_DEL_MARCO),
                                   QSize(p.tamano.width(), p.tamano.height() - ALTO_DEL_MARCO)));
        ventana->show();
        auto *caja = qobject_cast<TabVentas *>(ventana->_pagina(QStringLiteral("ventas")));
        QTest::qWait(20);
        return caja;
    }

    void comprobar(TabVentas *caja, bool con_aviso)
    {
        const Pantalla p = GetParam();
        QCoreApplication::processEvents();
        EXPECT_EQ(caja->aviso->isVisible(), con_aviso);
        EXPECT_TRUE(dentro_de_la_ventana(caja->total)) << caja->total->geometry().y();
        EXPECT_TRUE(dentro_de_la_ventana(caja->boton_finalizar));
        EXPECT_GE(caja->total->height(), caja->total->sizeHint().height());
        EXPECT_GE(renglones_visibles(caja->tabla_carrito), p.carrito);
        if (!con_aviso) {
            EXPECT_GE(renglones_visibles(caja->tabla_resultados), p.resultados);
        }
    }

    std::unique_ptr<VentanaPrincipal> ventana;
};

TEST_P(CajaEnPantalla, ElTotalYFinalizarSiempreSeVen)
{
    ConPantalla pantalla(GetParam().tamano);
    TabVentas *caja = mostrar();
    ASSERT_TRUE(caja);
    for (int i = 0; i < 8; ++i) {
        caja->busqueda->setText(QStringLiteral("7500%1").arg(i));
        caja->enter_en_busqueda();
    }
    ASSERT_EQ(caja->carrito().size(), 8);
    caja->busqueda->setText(QStringLiteral("cuaderno"));
    {
        SCOPED_TRACE("ocho renglones y resultados");
        comprobar(caja, false);
    }
    caja->busqueda->setText(QStringLiteral("7509999"));
    {
        SCOPED_TRACE("con el aviso de que no hay nada");
        comprobar(caja, true);
    }
}

INSTANTIATE_TEST_SUITE_P(, CajaEnPantalla,
                         ::testing::Values(Pantalla{NETBOOK, 6, 4}, Pantalla{MOSTRADOR, 10, 4}),
                         [](const ::testing::TestParamInfo<Pantalla> &i) {
                             return std::to_string(i.param.tamano.width()) + "x" +
                                    std::to_string(i.param.tamano.height());
                         });
