/*
 * Measures the computer's system, memory, free disk space and screen, scores them out of 100 and
 * draws the result below the program's written requirements. The probes are replaceable functions
 * that give no value when they can't detect something; diagnosticar turns them into four scored
 * rows, a total and a verdict. The image is made in two passes: the texts are first wrapped and
 * their heights added up, because the sheet is created with its height, and then drawn from top to
 * bottom with a moving vertical position. Both passes must use the same fonts, widths and gaps.
 */
#include "reportes/compatibilidad.h"

#include "nucleo/paleta.h"
#include "reportes/reporte.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>
#include <algorithm>
#include <sys/sysinfo.h>

namespace compatibilidad {

namespace {

// 2^30 bytes. The thresholds in diagnosticar are in this unit, so its 0.2 GB of disk is about 215
// million bytes.
constexpr double BYTES_POR_GB = 1073741824.0;

// These three texts are also the keys of _FONDO_POR_COLOR, so they must be defined above it:
// globals in one source file are initialised from top to bottom.
const QString VERDE = QStringLiteral("#2e7d32");
const QString AMBAR = QStringLiteral("#f59e0b");
const QString ROJO = QStringLiteral("#c62828");

const QString INTRODUCCION = QStringLiteral(
    "El programa funciona con los paquetes de Debian que instala su preparación (Qt, SQLite, las "
    "fuentes): no hay que instalar nada más a su lado. Esto es lo que pide la computadora donde "
    "se usa.");

// Only text for the reader. The limits for memory, disk and screen are written again as numbers in
// diagnosticar, so a change here needs the same change there.
const QStringList MINIMOS{
    QStringLiteral("Sistema operativo: Debian 12 o posterior, de 64 bits, con escritorio."),
    QStringLiteral("Procesador: cualquier procesador x64 de los últimos diez años, más o menos."),
    QStringLiteral("Memoria RAM: 4 GB."),
    QStringLiteral("Espacio en disco: 200 MB libres, para el programa, la base de datos y los "
                   "primeros respaldos."),
    QStringLiteral("Pantalla: 1366 x 768."),
    QStringLiteral("Impresora: no es obligatoria; sin ella el sistema funciona, pero no imprime "
                   "tickets."),
    QStringLiteral("Conexión a internet: no hace falta para el trabajo diario; sí para lo que "
                   "usa servicios de fuera, como los cobros con terminal."),
    QStringLiteral("Permisos: para usarlo, ninguno especial; para instalar lo que falta, un "
                   "usuario que pueda usar sudo."),
};

// The same holds here: 8 GB of memory, 1 GB of disk, 1920 x 1080 and the 100 % scale are what earn
// full points in diagnosticar.
const QStringList RECOMENDADOS{
    QStringLiteral("Sistema operativo: Debian 12 o posterior, de 64 bits, al día con sus "
                   "actualizaciones."),
    QStringLiteral("Procesador: cualquier x64 reciente, de escritorio básico o mejor."),
    QStringLiteral("Memoria RAM: 8 GB."),
    QStringLiteral("Espacio en disco: 1 GB libre, para que los respaldos y los reportes "
                   "exportados tengan lugar con el tiempo."),
    QStringLiteral("Pantalla: 1920 x 1080 con la escala al 100 %; una escala mayor puede hacer "
                   "que el texto se vea borroso."),
    QStringLiteral("Impresora: una impresora térmica de tickets o una impresora normal dada de "
                   "alta en el sistema (CUPS)."),
    QStringLiteral("Respaldos: una memoria USB o una carpeta en otra computadora para guardar "
                   "copias de la base de datos."),
};

const QString LIMITACION = QStringLiteral(
    "Un candado interno deja que solo una computadora a la vez abra la base de datos, aunque su "
    "carpeta esté compartida en la red. Las demás cajas se conectan como cajas remotas.");

const QString SIN_DETECTAR = QStringLiteral("No se pudo detectar");

// "Debian GNU/Linux 12 (bookworm), 64 bits" and later releases.
bool es_debian_al_dia(const QString &sistema)
{
    // The number must directly follow the name at the start of the text. Debian 11 fails the
    // comparison, and a release that shows no number, or another distribution, doesn't match at
    // all.
    static const QRegularExpression debian(QStringLiteral("^Debian GNU/Linux (\\d+)"));
    const QRegularExpressionMatch m = debian.match(sistema);
    return m.hasMatch() && m.captured(1).toInt() >= 12;
}

// For display only. Points are given on the unrounded value, so 7.96 GB reads "8.0 GB" but scores
// as less than 8.
QString un_decimal(double x)
{
    return QString::number(x, 'f', 1);
}

} // namespace

const QMap<QString, QString> _FONDO_POR_COLOR{{VERDE, QStringLiteral("#f0fdf4")},
                                              {AMBAR, QStringLiteral("#fffbeb")},
                                              {ROJO, QStringLiteral("#fef2f2")}};

std::optional<double> _ram_total_gb()
{
    struct sysinfo info{};
    if (sysinfo(&info) != 0 || info.totalram == 0)
        return std::nullopt;
    // totalram counts blocks of mem_unit bytes, not bytes. Converting before multiplying keeps the
    // product from overflowing an integer.
    return double(info.totalram) * double(info.mem_unit) / BYTES_POR_GB;
}

// Nothing is measured here: each probe reads the system when it is called, so calling it again
// gives a fresh value.
Sondas sondas_del_equipo(const QString &carpeta)
{
    Sondas s;
    s.sistema = []() -> std::optional<QString> {
        const QString nombre = QSysInfo::prettyProductName().trimmed();
        if (nombre.isEmpty() || nombre == QLatin1String("unknown"))
            return std::nullopt;
        // This is the architecture of the running system, not the one the program was built for:
        // "x86_64" and "arm64" count as 64 bits, "i386" doesn't.
        const bool de_64 = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
        return nombre + (de_64 ? QStringLiteral(", 64 bits") : QStringLiteral(", 32 bits"));
    };
    s.ram_gb = &_ram_total_gb;
    // The folder is captured by value, so the probe can outlive the caller's string. It measures
    // the volume that holds that folder, counting the space available to the current user.
    s.disco_libre_gb = [carpeta]() -> std::optional<double> {
        const QStorageInfo volumen(carpeta);
        if (!volumen.isValid() || !volumen.isReady() || volumen.bytesAvailable() < 0)
            return std::nullopt;
        return double(volumen.bytesAvailable()) / BYTES_POR_GB;
    };
    return s;
}

// The first limit reached wins, so they must stay in descending order. The caps in diagnosticar,
// 74 and 49, sit just below the 75 and 50 used here; moving one means moving the other.
QString veredicto_de(int puntaje)
{
    if (puntaje >= 90)
        return QStringLiteral("Excelente: este equipo supera los requisitos recomendados.");
    if (puntaje >= 75)
        return QStringLiteral("Bueno: este equipo cumple los requisitos recomendados.");
    if (puntaje >= 50)
        return QStringLiteral("Aceptable: cumple los mínimos, pero no todos los recomendados.");
    if (puntaje >= 25)
        return QStringLiteral("Limitado: no cumple varios requisitos mínimos; el programa puede "
                              "ir lento o verse mal.");
    return QStringLiteral("Este equipo no cumple los requisitos mínimos.");
}

// The four maximums, 35, 25, 15 and 25, add up to 100. A probe that is not set is treated like one
// that detected nothing.
Diagnostico diagnosticar(const Sondas &sondas, int ancho, int alto, int escala)
{
    Diagnostico d;
    // A system the program runs on meets the minimum; Debian 12 or later is the one it asks for.
    const std::optional<QString> sistema = sondas.sistema ? sondas.sistema() : std::nullopt;
    d.partes << Parte{QStringLiteral("Sistema operativo"), sistema.value_or(SIN_DETECTAR),
                      sistema && es_debian_al_dia(*sistema) ? 35 : 20, 35};

    const std::optional<double> ram = sondas.ram_gb ? sondas.ram_gb() : std::nullopt;
    // Memory that can't be detected gets 15 points, the same as meeting the minimum, so a failed
    // probe lowers the score without claiming the computer falls short. Disk space does the same
    // with its 8.
    d.partes << Parte{QStringLiteral("Memoria RAM"),
                      ram ? un_decimal(*ram) + QStringLiteral(" GB") : SIN_DETECTAR,
                      !ram ? 15 : *ram >= 8 ? 25 : *ram >= 4 ? 15 : 0, 25};

    const std::optional<double> disco =
        sondas.disco_libre_gb ? sondas.disco_libre_gb() : std::nullopt;
    d.partes << Parte{QStringLiteral("Espacio en disco libre"),
                      disco ? un_decimal(*disco) + QStringLiteral(" GB libres") : SIN_DETECTAR,
                      !disco ? 8 : *disco >= 1 ? 15 : *disco >= 0.2 ? 8 : 0, 15};

    // Both sides must reach the limit: 1920 x 1050 earns 12, and an upright 1080 x 1920 earns 0
    // because of its width. The scale's 5 points can't make up for a small screen, as 5 is still
    // below the minimum of 12.
    int pantalla = ancho >= 1920 && alto >= 1080 ? 20 : ancho >= 1366 && alto >= 768 ? 12 : 0;
    if (escala == 100)
        pantalla += 5;
    d.partes << Parte{QStringLiteral("Pantalla"),
                      QStringLiteral("%1 x %2 px, escala al %3%")
                          .arg(ancho)
                          .arg(alto)
                          .arg(escala),
                      pantalla, 25};

    // The verdict never says more than the rows below it: a part short of what is recommended
    // keeps it from "cumple los recomendados", one short of the minimum from "cumple los mínimos".
    const int sin_minimo[] = {20, 15, 8, 12};
    // sin_minimo follows the order in which the rows were added. With everything at its maximum
    // except 6 GB of memory, the sum is 90 but the cap of 74 gives "Aceptable"; with 2 GB the sum
    // is 75 and the cap of 49 gives "Limitado".
    int tope = 100;
    for (int i = 0; i < d.partes.size(); ++i) {
        const Parte &p = d.partes[i];
        d.puntaje += p.puntos;
        if (p.puntos < p.maximo)
            tope = std::min(tope, 74);
        if (p.puntos < sin_minimo[i])
            tope = std::min(tope, 49);
    }
    // The cap affects only the verdict. puntaje keeps the full sum, so a report can show 90/100
    // beside "Aceptable".
    d.veredicto = veredicto_de(std::min(d.puntaje, tope));
    return d;
}

// Green takes full marks, red none at all, and anything between is amber: a total of 99 out of 100
// is amber. A part with nothing to earn counts as complete.
QString _color_por_puntaje(int pts, int pts_max)
{
    if (pts_max <= 0 || pts >= pts_max)
        return VERDE;
    if (pts <= 0)
        return ROJO;
    return AMBAR;
}

// Fills each line with as many words as fit. The font must be the one the text is drawn with, or
// the measured widths mean nothing. Repeated spaces collapse into one.
QStringList _partir_lineas(const QString &texto, const QFont &fuente, int ancho)
{
    const QFontMetrics m(fuente);
    QStringList lineas;
    QString actual;
    for (const QString &palabra : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString prueba = actual.isEmpty() ? palabra : actual + QLatin1Char(' ') + palabra;
        // The first word of a line is accepted whatever its width, so a word wider than ancho gets
        // its own line and sticks out rather than being cut.
        if (actual.isEmpty() || m.horizontalAdvance(prueba) <= ancho) {
            actual = prueba;
        } else {
            lineas << actual;
            actual = palabra;
        }
    }
    // An empty text still gives one empty line, so it takes up a line's height.
    if (!actual.isEmpty() || lineas.isEmpty())
        lineas << actual;
    return lineas;
}

namespace {

// Fixed distance between text lines, used both to add up heights and to draw.
constexpr int LINEA = 20;

// Drawing position over a sheet it doesn't own, which must outlive it. The methods leave y below
// what they drew, so the order of the calls is the order on the page. Its texto font must match
// the one used for wrapping.
struct Lienzo
{
    HojaReporte &hoja;
    int y;
    QFont titulo = reporte::_fuente(28, true);
    QFont subtitulo = reporte::_fuente(15);
    QFont seccion = reporte::_fuente(16, true);
    QFont texto = reporte::_fuente(13);

    void lineas(const QStringList &l, int x, const QColor &color)
    {
        for (const QString &t : l) {
            hoja.texto(x, y, t, texto, color);
            y += LINEA;
        }
    }
    // The gap of 10 also follows the last item, just as alto_de counts it when given an extra of
    // 10.
    void vinetas(const QList<QStringList> &items)
    {
        for (const QStringList &l : items) {
            hoja.texto(30, y, QStringLiteral("•"), texto, QColor(QStringLiteral("#333333")));
            lineas(l, 48, QColor(QStringLiteral("#333333")));
            y += 10;
        }
    }
    void recuadro(const QString &cabeza, const QStringList &cuerpo, const QString &barra,
                  const QString &fondo, int derecha)
    {
        // The steps below add 38, the text and 4, which is this same height: a box with two lines
        // takes 82 pixels. The background is painted first because the bar and the texts go over
        // it.
        const int alto = 42 + LINEA * int(cuerpo.size());
        hoja.rectangulo(30, y, derecha, y + alto - 1, QColor(fondo));
        hoja.rectangulo(30, y, 35, y + alto - 1, QColor(barra));
        hoja.texto(48, y + 10, cabeza, seccion, Qt::black);
        y += 38;
        lineas(cuerpo, 48, Qt::black);
        y += 4;
    }
};

QList<QStringList> partir_todos(const QStringList &items, const QFont &f, int ancho)
{
    QList<QStringList> r;
    for (const QString &t : items)
        r << _partir_lineas(t, f, ancho);
    return r;
}

// extra is the gap the drawing leaves after each item: 10 for the bulleted lists and 6 for the
// rows of the diagnosis.
int alto_de(const QList<QStringList> &items, int extra)
{
    int a = 0;
    for (const QStringList &l : items)
        a += LINEA * int(l.size()) + extra;
    return a;
}

} // namespace

HojaReporte generar_compatibilidad_imagen(const QString &nombre_quelmora, int ancho_px,
                                          const std::optional<Diagnostico> &diagnostico)
{
    const QFont texto = reporte::_fuente(13);
    // Leaves a margin of 30 on each side. The narrower widths below make up for text that starts
    // further right: 18 less for bullets, which start at 48 instead of 30, and 48 less inside
    // boxes, which also leaves room on their right.
    const int util = ancho_px - 60;
    const QStringList intro = _partir_lineas(INTRODUCCION, texto, util);
    const QList<QStringList> minimos = partir_todos(MINIMOS, texto, util - 18);
    const QList<QStringList> recomendados = partir_todos(RECOMENDADOS, texto, util - 18);
    const QStringList limitacion = _partir_lineas(LIMITACION, texto, util - 48);
    QStringList veredicto;
    QList<QStringList> partes;
    if (diagnostico) {
        veredicto = _partir_lineas(diagnostico->veredicto, texto, util - 48);
        QStringList textos;
        for (const Parte &p : diagnostico->partes)
            textos << p.etiqueta + QStringLiteral(": ") + p.detectado;
        partes = partir_todos(textos, texto, util - 26);
    }

    // Each vertical step of the drawing needs its term here, or the end of the page would not fit.
    // The heading's 80 + 10, for example, are the 36 + 10, 24 and 20 advanced below. The last 16
    // and 30 are room left under the limitation box.
    int alto = 30 + 80 + 10 + (LINEA * int(intro.size()) + 16) + 28 + alto_de(minimos, 10) + 16 +
               28 + alto_de(recomendados, 10) + 16 + (42 + LINEA * int(limitacion.size()) + 16) +
               30;
    if (diagnostico)
        alto += 16 + 28 + (42 + LINEA * int(veredicto.size()) + 16) + 16 + alto_de(partes, 6);

    HojaReporte hoja(ancho_px, alto);
    Lienzo l{hoja, 30};
    const int centro = ancho_px / 2;
    reporte::_texto_centro(hoja, nombre_quelmora, centro, l.y, l.titulo, QColor(COLOR_PRIMARIO));
    l.y += 36 + 10;
    reporte::_texto_centro(hoja, QStringLiteral("Compatibilidad con el sistema"), centro, l.y,
                           l.subtitulo, Qt::black);
    l.y += 24;
    hoja.linea(30, l.y, ancho_px - 30, l.y, Qt::black);
    l.y += 20;
    l.lineas(intro, 30, QColor(QStringLiteral("#555555")));

    l.y += 16;
    hoja.texto(30, l.y, QStringLiteral("Requisitos mínimos"), l.seccion, QColor(COLOR_PRIMARIO));
    l.y += 28;
    l.vinetas(minimos);
    l.y += 16;
    hoja.texto(30, l.y, QStringLiteral("Requisitos recomendados"), l.seccion,
               QColor(QStringLiteral("#2e7d32")));
    l.y += 28;
    l.vinetas(recomendados);
    l.y += 16;
    l.recuadro(QStringLiteral("Una limitación a tener en cuenta"), limitacion, AMBAR,
               _FONDO_POR_COLOR.value(AMBAR), ancho_px - 30);

    if (diagnostico) {
        l.y += 16;
        hoja.texto(30, l.y, QStringLiteral("Tu equipo"), l.seccion, QColor(COLOR_PRIMARIO));
        l.y += 28;
        // Follows the uncapped total, like the number shown. Whatever _color_por_puntaje returns
        // has to be a key of _FONDO_POR_COLOR, or the box would get an empty colour name as its
        // background.
        const QString color = _color_por_puntaje(diagnostico->puntaje, 100);
        l.recuadro(QStringLiteral("Puntaje de compatibilidad: %1/100").arg(diagnostico->puntaje),
                   veredicto, color, _FONDO_POR_COLOR.value(color), ancho_px - 30);
        l.y += 16;
        for (int i = 0; i < partes.size(); ++i) {
            // partes was wrapped from these same rows in the same order, so one index serves for
            // both. The coloured square sits beside the first line even when the text takes
            // several.
            const Parte &p = diagnostico->partes[i];
            hoja.rectangulo(32, l.y + 6, 42, l.y + 16, QColor(_color_por_puntaje(p.puntos, p.maximo)));
            l.lineas(partes[i], 52, Qt::black);
            l.y += 6;
        }
    }
    hoja.recortar_al_contenido();
    return hoja;
}

} // namespace compatibilidad
