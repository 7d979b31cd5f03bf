// What the owner opens every day, on a year of business at the size of a real shop
// (tienda_grande.h, written once at the start of the run): login to the main window shown, the
// first opening of every page, the balance over the year (the store's reads, each read on its
// own counter, and the whole page), a keystroke in the tickets search, a sale from its
// confirmation to the counter ready for the next scan and the store's own part of it, a keystroke
// in the inventory's search, and the resident memory of a program that has just logged in
// (measured in a child process of its own, so that writing the shop does not count). Each case
// reports its median and its worst run. Run with QT_QPA_PLATFORM=offscreen:
//   ./bench_tienda_grande --benchmark_counters_tabular=true
#include "tienda_grande.h"

#include "caja/carrito.h"
#include "database/buscador_variantes.h"
#include "qt_ui/caja/caja_qt.h"
#include "qt_ui/caja/finalizar_venta_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"
#include "qt_ui/reportes/administracion_qt.h"
#include "qt_ui/reportes/tab_reportes_qt.h"
#include "qt_ui/shell/app_qt.h"
#include "qt_ui/shell/login_qt.h"
#include "qt_ui/shell/ventana_principal_qt.h"
#include "reportes/balance_comun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

QString &ruta_de_la_tienda()
{
    static QString ruta;
    return ruta;
}

double peor(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

// Lets the window lay itself out and paint, as it does before the user sees it.
void dejar_pintar()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The program's first steps after the password: the login accepted, the shift found open, the
// main window built and shown.
std::unique_ptr<VentanaPrincipal> entrar(Database &db, QElapsedTimer *reloj = nullptr)
{
    VentanaLogin login(db);
    login.lista_usuarios->setCurrentIndex(login.lista_usuarios->findText(
        QStringLiteral("dueña"), Qt::MatchContains));
    login.campo_password->setText(QStringLiteral("clave1"));
    if (reloj)
        reloj->start();
    login.entrar();
    if (!login.empleado)
        return nullptr;
    app_qt::resolver_turno(db, *login.empleado);
    auto ventana = std::make_unique<VentanaPrincipal>(db, *login.empleado);
    ventana->showMaximized();
    dejar_pintar();
    return ventana;
}

// Login (Return) to the main window shown, on a file opened just before, as at start-up.
void LoginHastaLaVentana(benchmark::State &estado)
{
    for (auto _ : estado) {
        estado.PauseTiming();
        auto db = std::make_unique<Database>(ruta_de_la_tienda());
        QElapsedTimer reloj;
        estado.ResumeTiming();
        auto ventana = entrar(*db, &reloj);
        estado.SetIterationTime(double(reloj.nsecsElapsed()) / 1e9);
        estado.PauseTiming();
        if (!ventana)
            estado.SkipWithError("no entró");
        ventana.reset();
        db.reset();
        estado.ResumeTiming();
    }
}

// The first opening of one page in a window that has just logged in.
void PrimeraApertura(benchmark::State &estado, const QString &id)
{
    for (auto _ : estado) {
        estado.PauseTiming();
        Database db(ruta_de_la_tienda());
        auto ventana = entrar(db);
        estado.ResumeTiming();
        QElapsedTimer reloj;
        reloj.start();
        ventana->mostrar(id);
        dejar_pintar();
        estado.SetIterationTime(double(reloj.nsecsElapsed()) / 1e9);
        estado.PauseTiming();
        ventana.reset();
        estado.ResumeTiming();
    }
}

struct Abierta
{
    Database db{ruta_de_la_tienda()};
    std::unique_ptr<VentanaPrincipal> ventana = entrar(db);
};

// Made on first use and closed before the application ends: a window outliving QApplication
// would crash the run at exit.
std::unique_ptr<Abierta> &abierta_guardada()
{
    static std::unique_ptr<Abierta> a;
    return a;
}

Abierta &abierta()
{
    if (!abierta_guardada())
        abierta_guardada() = std::make_unique<Abierta>();
    return *abierta_guardada();
}

std::pair<QString, QString> anio()
{
    const QDate hoy = QDate::currentDate();
    return {hoy.addDays(-365).toString(QStringLiteral("yyyy-MM-dd")),
            hoy.toString(QStringLiteral("yyyy-MM-dd"))};
}

// The ten reads of the balance over the last year.
void BalanceDelAnioEnLaTienda(benchmark::State &estado)
{
    Abierta &a = abierta();
    const auto [desde, hasta] = anio();
    for (auto _ : estado) {
        QElapsedTimer reloj;
        reloj.start();
        const LecturaDelBalance l = leer_balance(a.db, desde, hasta);
        benchmark::DoNotOptimize(l.ventas.size());
        estado.SetIterationTime(double(reloj.nsecsElapsed()) / 1e9);
    }
}

// The same reads one by one, each with its own counter (milliseconds), to see which of them
// takes the time.
void BalanceDelAnioPorLectura(benchmark::State &estado)
{
    Abierta &a = abierta();
    const auto [desde, hasta] = anio();
    Database &db = a.db;
    const std::pair<const char *, std::function<void()>> lecturas[] = {
        {"resumen", [&] { db.resumen_periodo(desde, hasta); }},
        {"inventario", [&] { db.valor_inventario(); }},
        {"turno", [&] { db.turno_abierto(); }},
        {"vendidos", [&] { db.productos_mas_y_menos_vendidos(desde, hasta, 10); }},
        {"stock_bajo", [&] { db.productos_stock_bajo(); }},
        {"ventas",
         [&] { db.historial_ventas(desde, hasta, QString(), Database::FILAS_POR_PAGINA); }},
        {"turnos", [&] { db.listar_turnos_caja(20); }},
        {"res_abonos", [&] { db.resumen_abonos_periodo(desde, hasta); }},
        {"abonos", [&] { db.historial_abonos(desde, hasta); }},
    };
    for (auto _ : estado) {
        QElapsedTimer total;
        total.start();
        db.conn->ejecutar_script(QStringLiteral("BEGIN"));
        for (const auto &[nombre, leer] : lecturas) {
            QElapsedTimer reloj;
            reloj.start();
            leer();
            estado.counters[nombre] = double(reloj.nsecsElapsed()) / 1e6;
        }
        db.conn->ejecutar_script(QStringLiteral("ROLLBACK"));
        estado.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
    }
}

// The balance page refreshed over the last year, every table filled.
void BalanceDelAnioEnLaPagina(benchmark::State &estado)
{
    Abierta &a = abierta();
    auto *pagina = qobject_cast<TabReportes *>(a.ventana->_pagina(QStringLiteral("reportes")));
    {
        const auto [desde, hasta] = anio();
        QSignalBlocker b1(pagina->campo_desde()), b2(pagina->campo_hasta()), b3(pagina->filtro());
        pagina->campo_desde()->setDate(QDate::fromString(desde, Qt::ISODate));
        pagina->campo_hasta()->setDate(QDate::fromString(hasta, Qt::ISODate));
        pagina->filtro()->setChecked(true);
    }
    for (auto _ : estado) {
        QElapsedTimer reloj;
        reloj.start();
        pagina->refrescar();
        dejar_pintar();
        estado.SetIterationTime(double(reloj.nsecsElapsed()) / 1e9);
    }
}

// One keystroke in the tickets search: a customer's name typed letter by letter, payment
// methods, a text no sale has (the store looks through the whole history for it) and an
// accented capital.
// Each run types the next of `textos` (`i` goes on from run to run) into a list page's search.
void teclear(benchmark::State &estado, PantallaTabla *pagina, const QStringList &textos, int &i)
{
    for (auto _ : estado) {
        QElapsedTimer reloj;
        reloj.start();
        pagina->busqueda->setText(textos[i++ % textos.size()]);
        dejar_pintar();
        estado.SetIterationTime(double(reloj.nsecsElapsed()) / 1e9);
    }
}

void TecleoEnTickets(benchmark::State &estado)
{
    Abierta &a = abierta();
    auto *pagina = qobject_cast<TabHistorial *>(a.ventana->_pagina(QStringLiteral("tickets")));
    const QStringList textos = {"c",   "cl",  "cli",  "clie",  "cliente 1", "cliente 17",
                                "cliente 172", "efe", "tarj", "zzz", "zzzz", "ÁNGEL", ""};
    static int i = 0;
    teclear(estado, pagina, textos, i);
}

// Adds up the time the window's connection spends in the store's statements (the sale's commit,
// waiting on the disk, included) while a sale is being measured.
int sumar_sentencia(unsigned, void *suma, void *, void *ns)
{
    if (suma)
        *static_cast<qint64 *>(suma) += *static_cast<const qint64 *>(ns);
    return 0;
}

// A sale of one line: from the cashier's "Sí" to "Confirmar venta" until the counter is ready
// for the next scan (the sale recorded, the cart emptied, the search cleared). The top bar is
// recounted at the event loop's next turn, and the ticket preview that may follow waits on the
// cashier: both are left out.
void VentaHastaLaCaja(benchmark::State &estado)
{
    Abierta &a = abierta();
    // The store's part of each sale is reported beside the whole: a disk slow to confirm a write
    // shows there, not as the windows' work.
    qint64 en_la_tienda = 0;
    sqlite3_trace_v2(a.db.conn->handle(), SQLITE_TRACE_PROFILE, sumar_sentencia, &en_la_tienda);
    auto *caja = qobject_cast<TabVentas *>(a.ventana->_pagina(QStringLiteral("ventas")));
    caja->mostrar_ticket = nullptr;
    const Fila variante = *a.db.variante_por_codigo(QStringLiteral("75") +
                                                    QString::number(1000000000LL + 7 * 1234));
    QElapsedTimer reloj;
    for (auto _ : estado) {
        caja->agregar_variante(variante);
        qint64 antes_de_confirmar = 0;
        // Answers the payment dialog and its confirmation as the cashier would.
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal->property("_visto").toBool())
                return;
            modal->setProperty("_visto", true);
            if (auto *pago = qobject_cast<DialogoFinalizarVenta *>(modal)) {
                pago->monto->poner_valor(pago->total + 100);
                QTimer::singleShot(0, pago, [pago] { pago->confirmar(); });
            } else if (auto *caja_msg = qobject_cast<QMessageBox *>(modal)) {
                for (QAbstractButton *b : caja_msg->buttons())
                    if (b->text() == QStringLiteral("Sí") || caja_msg->buttons().size() == 1) {
                        reloj.start();
                        antes_de_confirmar = en_la_tienda;
                        b->click();
                        break;
                    }
            }
        });
        vigia.start(1);
        caja->finalizar();
        const qint64 ns = reloj.nsecsElapsed();
        vigia.stop();
        estado.SetIterationTime(double(ns) / 1e9);
        estado.counters["ms_en_la_tienda"] = double(en_la_tienda - antes_de_confirmar) / 1e6;
        estado.counters["ms_en_la_ventana"] = double(ns - (en_la_tienda - antes_de_confirmar)) / 1e6;
    }
    sqlite3_trace_v2(a.db.conn->handle(), 0, nullptr, nullptr);
}

// The store's own part of that sale: registrar_venta alone, its commit waiting on the disk
// included. What VentaHastaLaCaja takes beyond it is the windows' work.
void VentaGuardadaEnLaTienda(benchmark::State &estado)
{
    Abierta &a = abierta();
    const qint64 id = a.db.variante_por_codigo(QStringLiteral("75") +
                                               QString::number(1000000000LL + 7 * 4319))
                          ->entero(QStringLiteral("id"));
    for (auto _ : estado) {
        estado.PauseTiming();
        const Registro renglon = renglon_del_carrito(*a.db.obtener_variante(id), 1);
        estado.ResumeTiming();
        QElapsedTimer reloj;
        reloj.start();
        a.db.registrar_venta({renglon}, QStringLiteral("Efectivo"), QString(), 100.0,
                             QStringLiteral("dueña"));
        estado.SetIterationTime(double(reloj.nsecsElapsed()) / 1e9);
    }
}

// One keystroke in the inventory's search, the search copy read: a name typed letter by letter,
// a code, a word most variants have, a text none has, and back to the whole catalogue.
void TecleoEnInventario(benchmark::State &estado)
{
    Abierta &a = abierta();
    a.db.preparar_busqueda();
    a.db._buscador_variantes->esperar_al_dia(*a.db.conn, 60000);
    a.ventana->mostrar(QStringLiteral("inventario"));
    auto *pagina = qobject_cast<PantallaTabla *>(a.ventana->_pagina(QStringLiteral("inventario")));
    const QStringList textos = {"c", "cu", "cua", "cuaderno", "cuaderno profesional modelo 1",
                                "7501000", "azul", "zzz", ""};
    static int i = 0;
    teclear(estado, pagina, textos, i);
}

void hasta_el_disco(const QString &ruta)
{
    QFile archivo(ruta);
    if (archivo.open(QIODevice::ReadWrite))
        ::fsync(archivo.handle());
}

qint64 memoria_residente_kb()
{
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linea : estado.readAll().split('\n'))
        if (linea.startsWith("VmRSS:"))
            return linea.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The child's part: log in as the program does (search copy read in the background) and print
// the resident memory once the window is shown and the copy is read.
int medir_memoria(const QString &ruta)
{
    Database db(ruta);
    db.preparar_busqueda();
    auto ventana = entrar(db);
    QElapsedTimer espera;
    espera.start();
    while (espera.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("%lld\n", static_cast<long long>(memoria_residente_kb()));
    return ventana ? 0 : 1;
}

void MemoriaTrasElLogin(benchmark::State &estado)
{
    for (auto _ : estado) {
        QProcess hijo;
        hijo.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--memoria"), ruta_de_la_tienda()});
        hijo.waitForFinished(120000);
        const double mb = hijo.readAllStandardOutput().trimmed().toDouble() / 1024.0;
        estado.counters["MB_residentes"] = mb;
        estado.SetIterationTime(mb / 1000.0);
    }
}

template <class F> benchmark::internal::Benchmark *registrar(const char *nombre, F f, int veces)
{
    return benchmark::RegisterBenchmark(nombre, f)
        ->Repetitions(veces)
        ->Iterations(1)
        ->UseManualTime()
        ->ComputeStatistics("peor", peor)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--memoria") == 0)
        return medir_memoria(QString::fromLocal8Bit(argv[2]));

    // VELOSTRA_TIENDA_GRANDE names a file to keep the shop in (written when it is missing), to
    // look at it after the run; otherwise it lives in a temporary folder.
    QTemporaryDir carpeta;
    const QString guardada = qEnvironmentVariable("VELOSTRA_TIENDA_GRANDE");
    ruta_de_la_tienda() =
        guardada.isEmpty() ? carpeta.filePath(QStringLiteral("tienda.db")) : guardada;
    if (!QFile::exists(ruta_de_la_tienda()))
        tienda_grande::construir(ruta_de_la_tienda());
    // A shop's file is on the disk when the counter starts; one just written (or copied) is
    // still in the system's cache, and the first commit would wait for all of it to be written.
    hasta_el_disco(ruta_de_la_tienda());

    registrar("LoginHastaLaVentana", LoginHastaLaVentana, 7);
    for (const char *id : {"inventario", "paquetes", "proveedores", "compras", "clientes",
                           "empleados", "movimientos", "servicios", "promociones",
                           "pagos_servicios", "recargas", "tickets", "reportes", "auditoria",
                           "app_movil"}) {
        const QString pagina = QString::fromLatin1(id);
        registrar((std::string("PrimeraApertura/") + id).c_str(),
                  [pagina](benchmark::State &e) { PrimeraApertura(e, pagina); }, 5);
    }
    registrar("BalanceDelAnioEnLaTienda", BalanceDelAnioEnLaTienda, 9);
    registrar("BalanceDelAnioPorLectura", BalanceDelAnioPorLectura, 5);
    registrar("BalanceDelAnioEnLaPagina", BalanceDelAnioEnLaPagina, 7);
    registrar("TecleoEnTickets", TecleoEnTickets, 39);
    registrar("VentaHastaLaCaja", VentaHastaLaCaja, 21);
    registrar("VentaGuardadaEnLaTienda", VentaGuardadaEnLaTienda, 21);
    registrar("TecleoEnInventario", TecleoEnInventario, 27);
    registrar("MemoriaTrasElLogin", MemoriaTrasElLogin, 3);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    abierta_guardada().reset();
    return 0;
}
