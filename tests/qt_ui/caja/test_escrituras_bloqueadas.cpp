// Another register holds the shop file's write lock longer than the store waits: every writing
// action of the counter's windows says so in a sentence, keeps its window open with what was
// typed, writes nothing, and works once the file is free again.
#include "caja/carrito.h"
#include "comun/candado_ajeno.h"
#include "qt_ui/caja/cliente_rapido_qt.h"
#include "qt_ui/caja/devolucion_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/caja/servicios_qt.h"
#include "qt_ui/caja/tienda_caja.h"
#include "qt_ui/caja/turno_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/reportes/administracion_qt.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString OCUPADA = QStringLiteral("La base de datos está ocupada");

void responder_si(QWidget *w)
{
    if (auto *caja = qobject_cast<QMessageBox *>(w); caja && caja->button(QMessageBox::Yes))
        caja->button(QMessageBox::Yes)->click();
}

// One writing action (in an order where each finds what it needs: the shift closes last): the
// window with its fields filled, the button, what it asks first, the
// title of its failure and the rows it would write.
struct Escritura
{
    const char *nombre;
    std::function<QWidget *()> abrir;
    std::function<QPushButton *(QWidget *)> boton;
    QStringList preguntas;
    QString titulo;
    QString tabla;
    // What the window kept of what was typed, checked after the failure.
    std::function<bool(QWidget *)> conserva;
};

} // namespace

class EscriturasBloqueadas : public ConCaja
{
protected:
    void SetUp() override
    {
        ConCaja::SetUp();
        lapiz = articulo(QStringLiteral("Lápiz HB"), 8.0, 10, QStringLiteral("7501"));
        abrir(500.0);
        db->registrar_venta({renglon_del_carrito(*db->obtener_variante(lapiz), 2)},
                            QStringLiteral("Efectivo"), CLIENTE_MOSTRADOR, 20.0,
                            QStringLiteral("beto"));
        db->agregar_servicio(QStringLiteral("Copia"), 1.5);
        // The store gives up on a held lock at once; the outcome is the same after 5 s.
        db->conn->ejecutar_script(QStringLiteral("PRAGMA busy_timeout = 20"));
    }

    QList<Escritura> escrituras()
    {
        Database &d = *db;
        return {
            {"devolución",
             [&d] {
                 auto *w = new DialogoDevolucion(nullptr, d, [] { return QStringLiteral("beto"); });
                 w->show();
                 w->ticket->setText(QStringLiteral("1"));
                 w->buscar();
                 w->tabla_venta->selectRow(0);
                 w->agregar();
                 w->motivo->setText(QStringLiteral("Venía roto"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoDevolucion *>(w)->boton_registrar; },
             {QStringLiteral("Confirmar devolución")}, QStringLiteral("No se pudo registrar"),
             QStringLiteral("devoluciones"),
             [](QWidget *w) {
                 auto *d = static_cast<DialogoDevolucion *>(w);
                 return d->items.size() == 1 && d->motivo->text() == QStringLiteral("Venía roto");
             }},
            {"cliente rápido",
             [&d] {
                 auto *w = new DialogoClienteRapido(nullptr, d, QStringLiteral("Luisa Peña"));
                 w->show();
                 w->telefono->setText(QStringLiteral("5512345678"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoClienteRapido *>(w)->boton_guardar; }, {},
             QStringLiteral("Error"), QStringLiteral("clientes"),
             [](QWidget *w) {
                 auto *d = static_cast<DialogoClienteRapido *>(w);
                 return d->nombre->text() == QStringLiteral("Luisa Peña") && !d->creado;
             }},
            {"eliminar servicio",
             [&d] {
                 auto *w = new TabServicios(d);
                 w->show();
                 w->refrescar();
                 w->tabla->selectRow(0);
                 return w;
             },
             [](QWidget *w) { return static_cast<TabServicios *>(w)->boton_eliminar; },
             {QStringLiteral("Confirmar")}, QStringLiteral("No se pudo eliminar"),
             QStringLiteral("servicios WHERE activo = 0"),
             [](QWidget *w) { return static_cast<TabServicios *>(w)->tabla->model()->rowCount() == 1; }},
            {"servicio nuevo",
             [&d] {
                 auto *w = new FormularioServicio(nullptr, d, std::nullopt);
                 w->show();
                 w->nombre->setText(QStringLiteral("Engargolado"));
                 w->costo->poner_valor(35.0);
                 return w;
             },
             [](QWidget *w) { return static_cast<FormularioServicio *>(w)->boton_guardar; }, {},
             QStringLiteral("No se pudo guardar"), QStringLiteral("servicios"),
             [](QWidget *w) {
                 return static_cast<FormularioServicio *>(w)->nombre->text() ==
                        QStringLiteral("Engargolado");
             }},
            {"cobro",
             [&d, this] {
                 const Carrito c{renglon_del_carrito(*d.obtener_variante(lapiz), 3)};
                 auto *w = new DialogoFinalizarVenta(nullptr, d, c,
                                                     [] { return QStringLiteral("beto"); });
                 w->show();
                 w->monto->poner_valor(50.0);
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoFinalizarVenta *>(w)->boton_confirmar; },
             {QStringLiteral("Confirmar venta")}, QStringLiteral("No se pudo cobrar"),
             QStringLiteral("ventas"),
             [](QWidget *w) {
                 auto *d = static_cast<DialogoFinalizarVenta *>(w);
                 return d->monto->valor() == 50.0 && !d->venta_id;
             }},
            {"movimiento de caja",
             [&d] {
                 auto *w = new TabMovimientos(d, [] { return QStringLiteral("beto"); });
                 w->show();
                 w->monto->poner_valor(120.0);
                 w->concepto->setText(QStringLiteral("Cambio del banco"));
                 return w;
             },
             [](QWidget *w) { return static_cast<TabMovimientos *>(w)->boton_caja; },
             {QStringLiteral("Confirmar movimiento de caja")}, QStringLiteral("No se pudo registrar"),
             QStringLiteral("movimientos_caja"),
             [](QWidget *w) {
                 return static_cast<TabMovimientos *>(w)->concepto->text() ==
                        QStringLiteral("Cambio del banco");
             }},
            {"cierre de turno",
             [&d] {
                 auto *w = new DialogoCerrarTurno(nullptr, d, *d.turno_abierto());
                 w->show();
                 w->contado->poner_valor(w->esperado);
                 w->notas->setText(QStringLiteral("Todo bien"));
                 return w;
             },
             [](QWidget *w) { return static_cast<DialogoCerrarTurno *>(w)->boton_cerrar; }, {},
             QStringLiteral("No se pudo cerrar"), QStringLiteral("turnos_caja WHERE fecha_cierre IS NOT NULL"),
             [](QWidget *w) {
                 return static_cast<DialogoCerrarTurno *>(w)->notas->text() ==
                        QStringLiteral("Todo bien");
             }},
        };
    }

    qint64 lapiz = 0;
};

TEST_F(EscriturasBloqueadas, CadaEscrituraDiceQueNoPudoYSeQuedaComoEstaba)
{
    for (const Escritura &e : escrituras()) {
        SCOPED_TRACE(e.nombre);
        std::unique_ptr<QWidget> ventana(e.abrir());
        const qint64 antes = contar(e.tabla);
        {
            CandadoAjeno candado(ruta);
            VigilanteDeModales vigilante;
            for (const QString &p : e.preguntas)
                vigilante.al_abrirse(p, responder_si);
            e.boton(ventana.get())->click();
            EXPECT_EQ(vigilante.cuantas(e.titulo), 1) << vigilante.titulos().join(u'|').toStdString();
            EXPECT_TRUE(vigilante.texto_de(e.titulo).contains(OCUPADA))
                << vigilante.texto_de(e.titulo).toStdString();
            EXPECT_TRUE(ventana->isVisible());
            EXPECT_TRUE(e.conserva(ventana.get()));
            EXPECT_EQ(contar(e.tabla), antes);
            EXPECT_FALSE(db->conn->en_transaccion());
        }
        // The lock is gone: the same window, as it was left, now writes.
        VigilanteDeModales vigilante;
        for (const QString &p : e.preguntas)
            vigilante.al_abrirse(p, responder_si);
        e.boton(ventana.get())->click();
        EXPECT_EQ(vigilante.cuantas(e.titulo), 0) << vigilante.texto_de(e.titulo).toStdString();
        EXPECT_EQ(contar(e.tabla), antes + 1);
    }
}

TEST_F(EscriturasBloqueadas, AbrirElTurnoVuelveAPedirloConElMontoEscrito)
{
    db->cerrar_turno(db->turno_abierto()->entero(QStringLiteral("id")), 516.0);
    CandadoAjeno candado(ruta);
    double visto_la_segunda_vez = -1;
    QPointer<DialogoAbrirTurno> dialogo;
    bool ya_fallo = false;
    // The same dialog comes back after the failure; this answers it when it shows again.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (ya_fallo && dialogo && QApplication::activeModalWidget() == dialogo.data()) {
            vigia.stop();
            visto_la_segunda_vez = dialogo->monto->valor().value_or(0.0);
            candado.soltar();
            dialogo->boton_abrir->click();
        }
    });
    vigia.start(5);
    GuionDeModales guion({[&](QWidget *w) {
                              dialogo = qobject_cast<DialogoAbrirTurno *>(w);
                              dialogo->monto->poner_valor(300.0);
                              dialogo->boton_abrir->click();
                          },
                          GuionDeModales::si(),
                          [&](QWidget *w) {
                              ya_fallo = true;
                              GuionDeModales::aceptar()(w);
                          },
                          GuionDeModales::si()});
    EXPECT_TRUE(abrir_turno(nullptr, *db, QStringLiteral("beto")));
    ASSERT_EQ(guion.vistos().size(), 4);
    EXPECT_EQ(guion.vistos()[2].titulo, QStringLiteral("No se pudo abrir el turno"));
    EXPECT_TRUE(guion.vistos()[2].texto.contains(OCUPADA));
    EXPECT_DOUBLE_EQ(visto_la_segunda_vez, 300.0);
    EXPECT_DOUBLE_EQ(db->turno_abierto()->numero(QStringLiteral("monto_apertura")), 300.0);
}

TEST(RedFinal, UnaFallaQueNadieAtendioSeMuestraYElProgramaSigue)
{
    VigilanteDeModales vigilante;
    // While the first box is open a second failure is only written to the log.
    int anidadas = 0;
    vigilante.al_abrirse(QStringLiteral("No se pudo completar la acción"), [&](QWidget *w) {
        EXPECT_FALSE(entregar_sin_caer([&]() -> bool {
            ++anidadas;
            throw std::runtime_error("otra");
        }));
        qobject_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
    });
    const bool entregado = entregar_sin_caer([]() -> bool {
        throw ErrorBaseDatos(QStringLiteral("database is locked"), 5);
    });
    EXPECT_FALSE(entregado);
    EXPECT_EQ(anidadas, 1);
    ASSERT_EQ(vigilante.cuantas(QStringLiteral("No se pudo completar la acción")), 1);
    EXPECT_TRUE(vigilante.texto_de(QStringLiteral("No se pudo completar la acción")).contains(OCUPADA));
    EXPECT_TRUE(entregar_sin_caer([] { return true; }));
}
