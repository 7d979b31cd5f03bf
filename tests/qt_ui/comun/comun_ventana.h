#pragma once
// Fixture of the main-window tests: a real shop file in a temporary folder with an administrator
// and a cashier, and in place of the screens that do not exist yet a checkout page that holds
// sales and counts the cash as each test says, plus screens that count their refreshes.

#include "database/database.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/caja/caja_interfaz_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/shell/registro_pantallas_qt.h"
#include "qt_ui/shell/ventana_principal_qt.h"
#include "red/servidores_lan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// A checkout page with the checkout's interface: the held sales are whatever the test puts in
// `en_espera`, the cash count runs `al_contar` (nothing: the cashier cancelled it).
class CajaDePrueba : public PantallaBase, public CajaInterfaz
{
    Q_OBJECT
public:
    using PantallaBase::PantallaBase;

    QList<Registro> ventas_en_espera() const override { return en_espera; }
    void _ver_en_espera() override { ++reanudadas; }
    void _cerrar_turno() override
    {
        ++cortes;
        if (al_contar)
            al_contar();
    }
    void _turno() override
    {
        ++turnos;
        if (al_turno)
            al_turno();
    }
    void _buscar() override { ++busquedas; }
    void refrescar() override { ++refrescos; }

    QList<Registro> en_espera;
    std::function<void()> al_contar;
    std::function<void()> al_turno;
    std::function<void(std::optional<qint64>)> on_venta_realizada;
    int reanudadas = 0, cortes = 0, turnos = 0, busquedas = 0, refrescos = 0;
};

class PantallaQueCuenta : public PantallaBase
{
    Q_OBJECT
public:
    using PantallaBase::PantallaBase;
    void refrescar() override { ++refrescos; }
    int refrescos = 0;
};

// A LAN server whose change counter the test moves. Its state outlives it: the window deletes
// the register server when it stops it.
struct EstadoDeServidor
{
    bool puerto_libre = true;
    bool encendido = false;
    int apagados = 0;
    long long cuenta = 0;
};

class ServidorLanDePrueba : public ServidorLan
{
public:
    explicit ServidorLanDePrueba(std::shared_ptr<EstadoDeServidor> estado)
        : estado(std::move(estado))
    {
    }
    bool encender() override { return estado->encendido = estado->puerto_libre; }
    void apagar() override
    {
        estado->encendido = false;
        ++estado->apagados;
    }
    long long cambios() const override { return estado->cuenta; }

    std::shared_ptr<EstadoDeServidor> estado;
};

// Puts a factory on a screen id for the life of the object.
class ConFabrica
{
public:
    ConFabrica(const QString &id, FabricaDePantalla fabrica)
        : id_(id), anterior_(registro_pantallas::reemplazar(id, std::move(fabrica)))
    {
    }
    ~ConFabrica() { registro_pantallas::reemplazar(id_, anterior_); }

private:
    QString id_;
    FabricaDePantalla anterior_;
};

inline Registro venta_en_espera(const QString &hora)
{
    Registro r = Registro::object();
    if (!hora.isNull())
        r["hora"] = hora.toStdString();
    r["carrito"] = Registro::array();
    return r;
}

// What a test product may carry besides its stock and minimum.
struct ArticuloDePrueba
{
    QString caducidad = QString();
    QString talla = QString();
    bool alerta = true;
    bool controla = true;
};

class ConVentanaPrincipal : public ::testing::Test
{
protected:
    // A product of category "Escritura" with one variant, through the store's own operation.
    qint64 producto(const QString &nombre, double stock, double minimo,
                    const ArticuloDePrueba &extra = {})
    {
        Registro variante = Registro::object();
        variante["stock"] = stock;
        variante["stock_minimo"] = minimo;
        variante["alerta_stock"] = extra.alerta ? 1 : 0;
        variante["controla_stock"] = extra.controla ? 1 : 0;
        if (!extra.talla.isEmpty())
            variante["talla"] = extra.talla.toStdString();
        if (!extra.caducidad.isEmpty())
            variante["caducidad"] = extra.caducidad.toStdString();
        return db->agregar_producto_con_variantes(nombre, QString(), QStringLiteral("Escritura"),
                                                  5.0, 10.0, QString(), {variante});
    }

    void SetUp() override
    {
        ASSERT_TRUE(carpeta.isValid());
        db = std::make_unique<Database>(carpeta.filePath(QStringLiteral("tienda.db")));
        const qint64 id_admin =
            db->crear_empleado(QStringLiteral("dueña"), QStringLiteral("clave1"),
                               QStringLiteral("Rosa Elena Marín"), true);
        const qint64 id_cajero =
            db->crear_empleado(QStringLiteral("caja1"), QStringLiteral("clave2"),
                               QStringLiteral("Pedro Ruiz Soto"), false);
        admin = *db->obtener_empleado(id_admin);
        cajero = *db->obtener_empleado(id_cajero);
    }

    void TearDown() override
    {
        // Windows made by a user switch delete themselves on close; here they go at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete ventana_principal_viva();
        for (const QPointer<VentanaPrincipal> &v : ventanas)
            delete v.data();
        ventanas.clear();
        db.reset();
    }

    // A shown window whose backups go to the test's folder; closing it is left to the test.
    VentanaPrincipal *ventana(const Fila &empleado, std::optional<bool> oscuro = false)
    {
        auto *v = new VentanaPrincipal(*db, empleado, oscuro);
        ventanas.push_back(v);
        v->carpeta_respaldos = carpeta.filePath(QStringLiteral("respaldos"));
        v->show();
        return v;
    }

    CajaDePrueba *caja_de(VentanaPrincipal *v)
    {
        return qobject_cast<CajaDePrueba *>(v->_pagina(QStringLiteral("ventas")));
    }
    PantallaQueCuenta *pantalla_de(VentanaPrincipal *v, const QString &id)
    {
        return qobject_cast<PantallaQueCuenta *>(v->_pagina(id));
    }

    void abrir_turno() { db->abrir_turno(QStringLiteral("dueña"), 500.0); }
    // A shop with its sample history, a long business name and an open shift: every window and
    // page has its longest texts to show.
    void con_todo()
    {
        db->cargar_bd_ejemplo();
        db->set_config(QStringLiteral("nombre_quelmora"),
                       QStringLiteral("Papelería y Mercería La Estrella del Centro"));
        abrir_turno();
    }
    void cerrar_turno_abierto()
    {
        if (const auto t = db->turno_abierto())
            db->cerrar_turno(t->entero(QStringLiteral("id")), 500.0);
    }
    bool hay_turno() { return db->turno_abierto().has_value(); }

    // Lets queued events and the modal watcher run.
    static void dejar_correr(int ms = 30)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QTemporaryDir carpeta;
    std::unique_ptr<Database> db;
    Fila admin, cajero;
    // Retired windows delete themselves; what is left goes at the end of the test.
    std::vector<QPointer<VentanaPrincipal>> ventanas;

    ConFabrica caja_prueba{QStringLiteral("ventas"), [](const ArgumentosPantalla &a) -> QWidget * {
                               auto *c = new CajaDePrueba(a.db, a.empleado_getter, a.oscuro);
                               c->on_venta_realizada = a.on_venta_realizada;
                               return c;
                           }};
    ConFabrica clientes_prueba{QStringLiteral("clientes"),
                               [](const ArgumentosPantalla &a) -> QWidget * {
                                   return new PantallaQueCuenta(a.db, a.empleado_getter, a.oscuro);
                               }};
    ConFabrica auditoria_prueba{QStringLiteral("auditoria"),
                                [](const ArgumentosPantalla &a) -> QWidget * {
                                    return new PantallaQueCuenta(a.db, a.empleado_getter, a.oscuro);
                                }};
};
