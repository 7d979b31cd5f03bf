/*
 * Draws two kinds of card onto a HojaReporte: a tip card with a round icon and an "about" card
 * with a logo band and a highlighted box. Both generators split their texts into lines first,
 * since the sheet's height depends on the line counts, then create the sheet and move a y cursor
 * down it block by block. The constants in each height sum and the later steps of y describe the
 * same layout, so they have to change together. Text must be drawn with the same font and width it
 * was split with. The icon painters share one signature, so a text key can select any of them from
 * a map.
 */
#include "reportes/reporte_tarjetas.h"

#include "nucleo/paleta.h"
#include "reportes/reporte.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace reporte {

// Fills lines greedily, measuring the whole joined candidate rather than adding up word widths.
// Only the space character separates words. Consecutive spaces give empty words, which come back
// as spaces when the line is joined.
QList<QStringList> _partir_lineas(const QString &texto, const QFont &fuente, int ancho_max_px)
{
    const QFontMetricsF m(fuente);
    QList<QStringList> lineas;
    QStringList actual;
    for (const QString &palabra : texto.split(QLatin1Char(' '))) {
        QStringList prueba = actual;
        prueba << palabra;
        // The isEmpty test accepts a first word of any width, so an overlong word can't leave an
        // empty line before it.
        if (actual.isEmpty() || m.horizontalAdvance(prueba.join(QLatin1Char(' '))) <= ancho_max_px) {
            actual = prueba;
        } else {
            lineas << actual;
            actual = QStringList{palabra};
        }
    }
    // The line still being filled is added here. Empty text splits into one empty word, so the
    // result has at least one line and callers can count on a height of one.
    lineas << actual;
    return lineas;
}

// Advances y by alto_linea for each line, drawn justified or not, so the result is the starting y
// plus alto_linea times the number of lines. An empty list returns y unchanged.
int _dibujar_lineas_justificadas(HojaReporte &hoja, const QList<QStringList> &lineas,
                                 const QFont &fuente, int x_izq, int ancho_max_px, int y,
                                 int alto_linea, const QColor &fill)
{
    const QFontMetricsF m(fuente);
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const QStringList &palabras = lineas[i];
        // The word count test also protects the division below, which would be by zero for a
        // single word.
        if (i == lineas.size() - 1 || palabras.size() < 2) {
            hoja.texto(x_izq, y, palabras.join(QLatin1Char(' ')), fuente, fill);
        } else {
            double suma = 0;
            for (const QString &p : palabras)
                suma += m.horizontalAdvance(p);
            // The words are summed without spaces because this gap replaces them. With 580 px
            // available and four words adding up to 520, each of the three gaps gets 20 px. Lines
            // split at a larger width would give gaps that are too small or negative.
            const double hueco = (ancho_max_px - suma) / double(palabras.size() - 1);
            double x = x_izq;
            for (const QString &p : palabras) {
                // Only the drawn position is rounded; x keeps its fraction, so rounding errors
                // don't add up along the line and the last word ends close to the right edge.
                hoja.texto(int(std::lround(x)), y, p, fuente, fill);
                x += m.horizontalAdvance(p) + hueco;
            }
        }
        y += alto_linea;
    }
    return y;
}

namespace {

QPen trazo(const QColor &c, int ancho = 3)
{
    return QPen(c, ancho, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Sets pen and brush together, so a shape drawn after it is hollow whatever the painter held
// before. The icons switch between this and relleno in the middle of a drawing.
void contorno(QPainter &p, const QColor &c, int ancho = 3)
{
    p.setPen(trazo(c, ancho));
    p.setBrush(Qt::NoBrush);
}

// Without a pen the filled shape keeps its exact size, with no stroke added around it.
void relleno(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

// Takes two opposite corners instead of a corner and a size, which is how most icons work out
// their edges.
QRectF caja(double x0, double y0, double x1, double y1)
{
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Proportions follow r, but the handle and the wheels have fixed pixel sizes. At the card's r of
// 25 the basket runs from cx - 22 to cx + 14 and the two 14 px wheels just touch at cx - 4; a
// smaller r makes them overlap.
void carrito(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int w = int(1.8 * r);
    const int x0 = cx - w / 2, y0 = cy - int(0.3 * r), x1 = cx + int(0.32 * w),
              y1 = cy + int(0.55 * r);
    contorno(p, c);
    p.drawRect(caja(x0, y0, x1, y1));
    p.drawLine(x0 - 14, y0 - 20, x0, y0);
    relleno(p, c);
    p.drawEllipse(caja(x0 + 4, y1 - 2, x0 + 18, y1 + 12));
    p.drawEllipse(caja(x1 - 18, y1 - 2, x1 - 4, y1 + 12));
}

// The hands are fractions of the truncated radius: for r = 25, R is 23, one hand goes 13 px
// straight up and the other 10 px right and 4 px down.
void reloj(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int R = int(0.95 * r);
    contorno(p, c);
    p.drawEllipse(QPoint(cx, cy), R, R);
    p.drawLine(cx, cy, cx, cy - int(0.6 * R));
    p.drawLine(cx, cy, cx + int(0.45 * R), cy + int(0.18 * R));
}

void teclado(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int w = int(1.9 * r), h = int(1.1 * r);
    const int x0 = cx - w / 2, y0 = cy - h / 2;
    contorno(p, c);
    p.drawRoundedRect(QRectF(x0, y0, w, h), 6, 6);
    // The 36 and 24 are the 6 px gaps: six across for five columns and four down for three rows.
    // With r = 25 the frame is 47 by 27, leaving keys of 2.2 by 1 px. At r = 22 the height is 24
    // and the keys have no height left, so r has to stay above that.
    const double kw = (w - 36) / 5.0, kh = (h - 24) / 3.0;
    relleno(p, c);
    for (int fila = 0; fila < 3; ++fila)
        for (int col = 0; col < 5; ++col)
            p.drawRect(QRectF(x0 + 6 + col * (kw + 6), y0 + 6 + fila * (kh + 6), kw, kh));
}

// A triangle whose base lies 0.8 R below the centre. The mark inside is a thicker stroke with a
// filled dot under it, so the pen changes twice.
void alerta(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const double R = int(1.1 * r);
    contorno(p, c);
    p.drawPolygon(QPolygonF({QPointF(cx, cy - R), QPointF(cx - R, cy + 0.8 * R),
                             QPointF(cx + R, cy + 0.8 * R)}));
    p.setPen(trazo(c, 4));
    p.drawLine(QPointF(cx, cy - 0.2 * R), QPointF(cx, cy + 0.25 * R));
    relleno(p, c);
    p.drawEllipse(caja(cx - 3, cy + 0.5 * R, cx + 3, cy + 0.6 * R));
}

// The circle has a fixed radius of 10 px and sits on the dividing line, while the body scales with
// r.
void caja_registradora(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int w = int(1.7 * r), h = int(1.1 * r);
    contorno(p, c);
    p.drawRoundedRect(QRectF(cx - w / 2, cy - h / 2, w, h), 6, 6);
    p.drawLine(cx - w / 2, cy, cx + w / 2, cy);
    p.drawEllipse(QPoint(cx, cy), 10, 10);
}

// The far corner is derived from x0 + s, so the square keeps its full side even when s is odd and
// s / 2 truncates. The filled block goes last, over the outline's top right corner.
void respaldo(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int s = int(1.6 * r);
    const double x0 = cx - s / 2, y0 = cy - s / 2, x1 = x0 + s, y1 = y0 + s;
    contorno(p, c);
    p.drawRect(caja(x0, y0, x1, y1));
    p.drawRect(caja(x0 + 0.18 * s, y0 + 0.5 * s, x1 - 0.18 * s, y1 - 0.12 * s));
    relleno(p, c);
    p.drawRect(caja(x0 + 0.55 * s, y0, x1, y0 + 0.3 * s));
}

// The sides run straight down to m, slightly below the centre, and then meet at the bottom point.
// The check mark uses fixed pixel offsets and doesn't scale with r.
void escudo(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int w = int(1.5 * r), h = int(1.8 * r);
    const int x0 = cx - w / 2, y0 = cy - h / 2, x1 = cx + w / 2, y1 = cy + h / 2;
    const int m = cy + int(0.08 * h);
    contorno(p, c);
    p.drawPolygon(QPolygon({QPoint(x0, y0), QPoint(x1, y0), QPoint(x1, m), QPoint(cx, y1),
                            QPoint(x0, m)}));
    p.drawPolyline(QPolygon({QPoint(cx - 12, cy), QPoint(cx - 2, cy + 12), QPoint(cx + 16, cy - 10)}));
}

// The order matters: the outline, then a white hole painted opaquely, then the dots. Dot positions
// are fractions of R, so with r = 25 and R = 28 the first one falls 12.6 px left of and 9.8 px
// above the centre.
void paleta(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const double R = int(1.15 * r);
    contorno(p, c);
    p.drawEllipse(caja(cx - R, cy - 0.75 * R, cx + R, cy + 0.75 * R));
    relleno(p, Qt::white);
    p.drawEllipse(caja(cx - 0.35 * R, cy + 0.15 * R, cx + 0.35 * R, cy + 0.65 * R));
    relleno(p, c);
    for (const QPointF d : {QPointF(-0.45, -0.35), QPointF(0, -0.55), QPointF(0.45, -0.35),
                            QPointF(0.55, 0.1)})
        p.drawEllipse(QPointF(cx + R * d.x(), cy + R * d.y()), 7, 7);
}

// The upper sheet is hollow and shares its bottom edge with the body. The filled sheet is drawn
// last because it has to cover part of the body and stick out below it.
void impresora(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int w = int(1.9 * r);
    const double x0 = cx - w / 2, x1 = cx + w / 2;
    contorno(p, c);
    p.drawRect(caja(x0 + 0.15 * w, cy - r, x1 - 0.15 * w, cy - 0.35 * r));
    p.drawRect(caja(x0, cy - 0.35 * r, x1, cy + 0.45 * r));
    relleno(p, c);
    p.drawRect(caja(x0 + 0.2 * w, cy + 0.1 * r, x1 - 0.2 * w, cy + 0.85 * r));
}

// Neck and body share y_cuerpo, so they join without a gap. The level line uses a thinner pen and
// stops 5 px short of each side to stay off the outline.
void frasco(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int cuello = int(0.5 * r), cuerpo = int(1.3 * r);
    const int y_cuello = cy - int(1.1 * r), y_cuerpo = cy - int(0.5 * r);
    contorno(p, c);
    p.drawRect(caja(cx - cuello / 2, y_cuello, cx + cuello / 2, y_cuerpo));
    p.drawRoundedRect(caja(cx - cuerpo / 2, y_cuerpo, cx + cuerpo / 2, cy + int(1.1 * r)), 10, 10);
    p.setPen(trazo(c, 2));
    p.drawLine(QPointF(cx - cuerpo / 2 + 5, cy + 0.2 * r), QPointF(cx + cuerpo / 2 - 5, cy + 0.2 * r));
}

// The flap lines start at x0 and x0 + w, the corners of the drawn outline, and meet just below the
// centre.
void sobre(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int w = int(1.9 * r), h = int(1.3 * r);
    const int x0 = cx - w / 2, y0 = cy - h / 2;
    contorno(p, c);
    p.drawRect(QRect(x0, y0, w, h));
    p.drawLine(x0, y0, cx, cy + int(0.12 * h));
    p.drawLine(x0 + w, y0, cx, cy + int(0.12 * h));
}

// Four points at distance R alternate with inner corners at 0.28 R on the diagonals; d is that
// distance split into x and y. For R = 28, d is about 5.5. It uses whatever pen and brush the
// painter has, so the caller sets them first.
void estrella(QPainter &p, double cx, double cy, double R)
{
    const double d = 0.28 * R / std::sqrt(2.0);
    p.drawPolygon(QPolygonF({QPointF(cx, cy - R), QPointF(cx + d, cy - d), QPointF(cx + R, cy),
                             QPointF(cx + d, cy + d), QPointF(cx, cy + R), QPointF(cx - d, cy + d),
                             QPointF(cx - R, cy), QPointF(cx - d, cy - d)}));
}

void destello(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    relleno(p, c);
    estrella(p, cx, cy, int(1.15 * r));
    estrella(p, cx + int(0.9 * r), cy - int(0.9 * r), int(0.4 * r));
}

// The screen is raised by o to make room for the stand. With r = 25 the drawing goes from cy - 19
// to cy + 21, close to centred in the circle.
void monitor(QPainter &p, int cx, int cy, int r, const QColor &c)
{
    const int w = int(1.9 * r), h = int(1.3 * r), o = int(0.15 * r);
    const int abajo = cy + h / 2 - o;
    contorno(p, c);
    p.drawRoundedRect(caja(cx - w / 2, cy - h / 2 - o, cx + w / 2, abajo), 6, 6);
    p.drawLine(cx, abajo, cx, abajo + int(0.35 * r));
    p.drawLine(cx - int(0.35 * r), abajo + int(0.35 * r), cx + int(0.35 * r), abajo + int(0.35 * r));
    p.drawPolyline(QPolygon({QPoint(cx - int(0.18 * w), cy - o),
                             QPoint(cx - int(0.03 * w), cy - o + int(0.2 * r)),
                             QPoint(cx + int(0.22 * w), cy - o - int(0.2 * r))}));
}

} // namespace

// The map is built on the first call and lives until the program ends, so references to its
// entries stay valid. The "alertas" entry has to remain, because the tip card falls back on it for
// unknown keys.
const std::map<QString, DibujoIcono> &ICONOS_CONSEJOS()
{
    static const std::map<QString, DibujoIcono> iconos{
        {QStringLiteral("ventas"), carrito},     {QStringLiteral("espera"), reloj},
        {QStringLiteral("atajos"), teclado},     {QStringLiteral("alertas"), alerta},
        {QStringLiteral("caja"), caja_registradora}, {QStringLiteral("respaldo"), respaldo},
        {QStringLiteral("permisos"), escudo},    {QStringLiteral("estilo"), paleta},
        {QStringLiteral("impresion"), impresora}, {QStringLiteral("ejemplo"), frasco},
        {QStringLiteral("correo"), sobre},       {QStringLiteral("destello"), destello},
        {QStringLiteral("monitor"), monitor},
    };
    return iconos;
}

HojaReporte generar_consejo_imagen(const QString &nombre_quelmora, int numero, int total,
                                   const QString &titulo, const QString &texto,
                                   const QString &icono_clave, int ancho_px,
                                   const QString &categoria, const QString &etiqueta)
{
    const int margen = 30, ancho_texto = ancho_px - 2 * margen, radio = 46, alto_linea = 26;
    const int centro = ancho_px / 2;
    const QFont f_negocio = _fuente(22, true), f_sub = _fuente(15), f_texto = _fuente(17);
    // The title stays on one line: a title too long for the column at 19 px is drawn smaller
    // rather than cut off at the card's edges.
    QFont f_titulo = _fuente(19, true);
    // Each turn measures the current font before choosing the next smaller one, and 12 is the
    // smallest it can reach. A title still too wide at 12 is drawn at that size.
    for (int tamano = 18; tamano >= 12 && QFontMetricsF(f_titulo).horizontalAdvance(titulo) > ancho_texto;
         --tamano)
        f_titulo = _fuente(tamano, true);
    const QList<QStringList> lineas = _partir_lineas(texto, f_texto, ancho_texto);
    // Comes to 302 px plus 26 per text line, so three lines give 380. The steps of y below put the
    // footer at 268 plus the same line height, leaving 34 px for it and the bottom margin.
    const int alto = 30 + 62 + (2 * radio + 22) + 38 + alto_linea * int(lineas.size()) + 28 + 30;
    HojaReporte hoja(ancho_px, alto);
    const QColor primario{QString(COLOR_PRIMARIO)};

    int y = 30;
    _texto_centro(hoja, nombre_quelmora, centro, y, f_negocio, primario);
    y += 28;
    _texto_centro(hoja, categoria, centro, y, f_sub, QColor("#666666"));
    y += 20;
    hoja.linea(margen, y, ancho_px - margen, y, QColor("#dddddd"));
    y += 24;

    // The circle and its icon are drawn on their own small picture and pasted.
    QImage icono(2 * radio + 1, 2 * radio + 1, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before painting. Its side is 93
    // px because a circle of radius 46 around pixel 46 covers 0 to 92.
    icono.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is pasted below.
        QPainter p(&icono);
        p.setRenderHint(QPainter::Antialiasing);
        relleno(p, QColor("#eaf1fb"));
        p.drawEllipse(QPoint(radio, radio), radio, radio);
        const auto &iconos = ICONOS_CONSEJOS();
        const auto it = iconos.find(icono_clave);
        // An unknown or empty key gets the "alertas" icon. Both branches are references into the
        // static map, so no function object is copied.
        const DibujoIcono &dibujo =
            it != iconos.end() ? it->second : iconos.at(QStringLiteral("alertas"));
        dibujo(p, radio, radio, int(radio * 0.55), primario);
    }
    hoja.imagen(centro - radio, y, icono);

    y += 2 * radio + 22;
    _texto_centro(hoja, titulo, centro, y, f_titulo, QColor("#222222"));
    y += 34;
    y = _dibujar_lineas_justificadas(hoja, lineas, f_texto, margen, ancho_texto, y, alto_linea,
                                     QColor("#333333"));
    y += 18;
    _texto_centro(hoja,
                  etiqueta + QLatin1Char(' ') + QString::number(numero) + QStringLiteral(" de ") +
                      QString::number(total),
                  centro, y, f_sub, QColor("#999999"));
    hoja.recortar_al_contenido();
    return hoja;
}

// Height is 58 px plus the body lines: three lines of 20 make 118. Callers that reserve space for
// the box repeat this sum, so a change here has to reach them too.
int _dibujar_caja_destacada(HojaReporte &hoja, int x_izq, int x_der, int y, const QString &titulo,
                            const QList<QStringList> &lineas_cuerpo, const QFont &f_titulo,
                            const QFont &f_texto, const QColor &color_barra,
                            const QColor &color_fondo, int alto_linea)
{
    const int alto = 16 + 26 + alto_linea * int(lineas_cuerpo.size()) + 16;
    // The background goes first, since the bar and the text are painted over it.
    hoja.rectangulo(x_izq, y, x_der, y + alto, color_fondo);
    hoja.rectangulo(x_izq, y, x_izq + 5, y + alto, color_barra);
    hoja.texto(x_izq + 24, y + 16, titulo, f_titulo, color_barra);
    // The body starts at 42, the 16 px padding plus the 26 px title row, with 24 px free on each
    // side. The returned y isn't needed because the bottom edge is already known from alto.
    _dibujar_lineas_justificadas(hoja, lineas_cuerpo, f_texto, x_izq + 24, (x_der - x_izq) - 48,
                                 y + 42, alto_linea, QColor("#333333"));
    return y + alto;
}

void _dibujar_logo_quorvel(HojaReporte &hoja, int x_centro, int y, const QString &texto,
                           const QFont &f_marca, const QColor &color_principal,
                           const QColor &color_acento)
{
    // The hyphen stays with the second part: "AB-CD" is drawn as "AB" and "-CD". Without a hyphen
    // the whole text takes the main colour and the second part is empty.
    const qsizetype guion = texto.indexOf(QLatin1Char('-'));
    const QString uno = guion < 0 ? texto : texto.left(guion);
    const QString dos = guion < 0 ? QString() : texto.mid(guion);
    const QFontMetricsF m(f_marca);
    // The whole text is measured, so the two parts are centred as one word and the second begins
    // where the first one's advance ends.
    const double ancho = m.horizontalAdvance(texto);
    const double x0 = x_centro - ancho / 2;
    hoja.texto(int(std::lround(x0)), y, uno, f_marca, color_principal);
    if (!dos.isEmpty())
        hoja.texto(int(std::lround(x0 + m.horizontalAdvance(uno))), y, dos, f_marca, color_acento);

    // The dots are drawn on a transparent strip pasted under the text.
    const double inicio = x_centro - 0.35 * ancho;
    // Leaves 8 px on the left so the first dot isn't cut. For a text 200 px wide the strip is 157
    // px, with dot centres from 8 to 148 when x_centro is whole.
    const int izq = int(std::floor(inicio)) - 8;
    QImage puntos(int(std::ceil(0.7 * ancho)) + 17, 13, QImage::Format_ARGB32);
    puntos.fill(Qt::transparent);
    {
        QPainter p(&puntos);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i <= 12; ++i) {
            // Half a sine wave: the radius grows from 3 at the ends to 5.5 at the middle dot. The
            // strip is 13 px high with centres at 6.5, so the largest dot keeps 1 px free above
            // and below.
            const double radio = 3 + 2.5 * std::sin(M_PI * i / 12);
            p.setBrush(i % 2 == 0 ? color_principal : color_acento);
            // Subtracting izq turns a sheet position into a position inside the strip.
            p.drawEllipse(QPointF(inicio + i * (0.7 * ancho / 12) - izq, 6.5), radio, radio);
        }
    }
    hoja.imagen(izq, y + 46 - 6, puntos);
}

HojaReporte generar_nosotros_imagen(const QString &marca, const QString &subtitulo_marca,
                                    const QString &nombre_quelmora, const QStringList &parrafos,
                                    const QString &mision_titulo, const QString &mision_texto,
                                    const QString &cierre, int ancho_px)
{
    const int margen = 30, ancho_texto = ancho_px - 2 * margen, banda = 130, alto_linea = 22;
    const int centro = ancho_px / 2;
    const QFont f_marca = _fuente(36, true), f_sub_marca = _fuente(15), f_sub = _fuente(14),
                f_parrafo = _fuente(14), f_mision_t = _fuente(17, true), f_mision = _fuente(14),
                f_cierre = _fuente(19, true);
    QList<QList<QStringList>> lineas_parrafos;
    for (const QString &p : parrafos)
        lineas_parrafos << _partir_lineas(p, f_parrafo, ancho_texto);
    // The box is as wide as the text column and pads 24 px on each side, so its body is split 48
    // px narrower: 792 px on a 900 px card.
    const QList<QStringList> lineas_mision = _partir_lineas(mision_texto, f_mision, ancho_texto - 48);
    const QList<QStringList> lineas_cierre = _partir_lineas(cierre, f_cierre, ancho_texto);

    // Follows the cursor exactly: 186 is where the first paragraph starts (150 + 20 + 16), each
    // paragraph adds its lines plus 14, and the box adds 58 plus its lines. The last 30 is the
    // bottom margin.
    int alto = banda + 20 + 36;
    for (const auto &l : lineas_parrafos)
        alto += alto_linea * int(l.size()) + 14;
    alto += 10 + (42 + alto_linea * int(lineas_mision.size()) + 16) + 30 +
            26 * int(lineas_cierre.size()) + 30;
    HojaReporte hoja(ancho_px, alto);
    const QColor primario{QString(COLOR_PRIMARIO)};

    hoja.rectangulo(0, 0, ancho_px, banda, primario);
    // The logo's dots end up centred near y = 68, between the wordmark and the subtitle at 88, all
    // inside the 130 px band.
    _dibujar_logo_quorvel(hoja, centro, 22, marca, f_marca);
    _texto_centro(hoja, subtitulo_marca, centro, 88, f_sub_marca, QColor("#e3f0fd"));

    int y = 150;
    _texto_centro(hoja, QStringLiteral("Nosotros — ") + nombre_quelmora, centro, y, f_sub,
                  QColor("#666666"));
    y += 20;
    hoja.linea(margen, y, ancho_px - margen, y, QColor("#dddddd"));
    y += 16;
    for (const auto &l : lineas_parrafos)
        y = _dibujar_lineas_justificadas(hoja, l, f_parrafo, margen, ancho_texto, y, alto_linea) + 14;
    y += 10;
    // The primary colour moved 92 % of the way to white.
    auto aclarar = [](int c) { return int(std::lround(c + (255 - c) * 0.92)); };
    // Each channel is lightened on its own and stays within 0 to 255: 0 becomes 235, 100 becomes
    // 243 and 255 stays as it is.
    const QColor fondo(aclarar(primario.red()), aclarar(primario.green()), aclarar(primario.blue()));
    // Passes the same line height used in the height sum, not the function's default of 20.
    y = _dibujar_caja_destacada(hoja, margen, ancho_px - margen, y, mision_titulo, lineas_mision,
                                f_mision_t, f_mision, primario, fondo, alto_linea);
    y += 30;
    for (const QStringList &l : lineas_cierre) {
        _texto_centro(hoja, l.join(QLatin1Char(' ')), centro, y, f_cierre, primario);
        y += 26;
    }
    hoja.recortar_al_contenido();
    return hoja;
}

} // namespace reporte
