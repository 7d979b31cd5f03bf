// Drawing a ticket image: a 30-line sale on 80 mm paper at 150 %, and the ticket settings
// preview's redraw (drawing the sample sale, scaling it into the box and showing it), which must
// keep within one frame of the interface.
#include "caja/ticket.h"
#include "database/database.h"
#include "qt_ui/caja/dialogo_config_ticket_qt.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

Registro venta_de_30()
{
    Registro v = VENTA_MUESTRA();
    v["fecha"] = "2026-03-15 14:30";
    v["total"] = 1234.0;
    v["recibido"] = 1300.0;
    v["cambio"] = 66.0;
    return v;
}

QList<Registro> detalle_de_30()
{
    QList<Registro> d;
    const QList<Registro> muestra = DETALLE_MUESTRA();
    for (int i = 0; i < 30; ++i) {
        Registro l = muestra[i % muestra.size()];
        l["nombre_producto"] = a_std(QStringLiteral("%1 %2").arg(de_std(l["nombre_producto"].get<std::string>())).arg(i));
        d << l;
    }
    return d;
}

void TicketDe30Renglones80mmAl150(benchmark::State &estado)
{
    const Registro venta = venta_de_30();
    const QList<Registro> detalle = detalle_de_30();
    Registro config = Registro::parse(R"({"fuente_familia": "Courier New", "fuente_tamano": 20,
        "mostrar_logo": false, "negrita": true, "campos_extra": [{"texto": "RFC ABC123456T1A",
        "posicion": "arriba"}, {"texto": "Síguenos en Facebook", "posicion": "final"}],
        "ancho_papel_px": 576, "escala_contenido": 150})");
    int alto = 0;
    for (auto _ : estado) {
        const QImage img = generar_ticket_imagen(QStringLiteral("Papelería Azul"), venta, detalle, config);
        alto = img.height();
        benchmark::DoNotOptimize(img.constBits());
    }
    estado.counters["alto_px"] = alto;
}
BENCHMARK(TicketDe30Renglones80mmAl150)->Unit(benchmark::kMillisecond);

void RedibujoDeLaVistaPrevia(benchmark::State &estado)
{
    QTemporaryDir carpeta;
    Database db(carpeta.filePath(QStringLiteral("velostra.db")));
    DialogoConfigTicket d(nullptr, db, QStringLiteral("Papelería Azul"));
    d.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : estado) {
        // Each change of a list redraws the preview, as the owner clicking through the sizes.
        d.tamano->setCurrentIndex(i++ % d.tamano->count());
        QApplication::processEvents();
    }
    estado.counters["ms_ultima_previa"] = d.ms_ultima_previa;
}
BENCHMARK(RedibujoDeLaVistaPrevia)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
