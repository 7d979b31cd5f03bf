// The sales and balance report with its daily profit chart.
#include "reportes/reporte_kit.h"

#include "nucleo/numeros.h"
#include "nucleo/paleta.h"

#include <QColor>
#include <QFontMetrics>
#include <cmath>

namespace reporte {

using namespace kit;

namespace {
const QColor VERDE_GANANCIA(0x2e, 0x7d, 0x32);
const QColor ROJO_PERDIDA(0xc6, 0x28, 0x28);
const QColor GRIS_EJE(0xbb, 0xbb, 0xbb);
const QColor GRIS_ROTULO(0x77, 0x77, 0x77);
const QColor LINEA_CERO(0x55, 0x55, 0x55);
const QColor GRIS_VACIO(0x88, 0x88, 0x88);
const QColor GRIS_SEPARADOR(0xcc, 0xcc, 0xcc);

double miembro(const Registro &r, const char *clave)
{
    return numero_de_registro(r, clave);
}

// Width of the chart's plot area for a chart `ancho` wide, and how many bars fit in it (two
// pixels of bar and three of gap at least).
int barras_que_caben(int ancho)
{
    // The 62 pixels are the strip for the amounts left of the plot, the same that
    // dibujar_grafica_ganancias subtracts, so both must change together. A chart 300 wide gives
    // 238 / 5 = 47 bars. The result is at least 1 because _agrupar_serie reads 0 as "no limit".
    return std::max(1, (ancho - 62) / (2 + 3));
}

QString simple_de(const Registro &r, const char *clave)
{
    return _numero_simple(miembro(r, clave));
}
} // namespace

// Groups by position in the list, not by the calendar: a run of 7 is seven consecutive entries,
// whatever their dates. The series must therefore come in date order, without gaps, for "semana"
// or "mes" to be true of a bar.
SerieAgrupada _agrupar_serie(const QList<Registro> &serie, int max_barras)
{
    const qsizetype n = serie.size();
    // Division rounded up, so a part run counts as a group: 100 entries in runs of 7 make 106 / 7
    // = 15.
    auto grupos = [&](qsizetype run) { return (n + run - 1) / run; };
    qsizetype run = 1;
    QString unidad = QStringLiteral("día");
    if (n > MAX_BARRAS && n <= qsizetype(MAX_BARRAS) * 7) {
        run = 7;
        unidad = QStringLiteral("semana");
    } else if (n > qsizetype(MAX_BARRAS) * 7) {
        run = 30;
        unidad = QStringLiteral("mes");
    }
    // With room for 47 bars, as in a chart 300 wide, this starts past 1410 entries, where months
    // of 30 would make 48 groups.
    if (max_barras > 0 && grupos(run) > max_barras) {
        // Widen until the bars fit the area: weeks, months, then years (and runs of years).
        if (run < 7 && grupos(7) <= max_barras) {
            run = 7;
            unidad = QStringLiteral("semana");
        } else if (run < 30 && grupos(30) <= max_barras) {
            run = 30;
            unidad = QStringLiteral("mes");
        } else {
            run = 365;
            // Ends because a run as long as the series leaves one group and max_barras is at least
            // 1 here. With 2000 entries and room for 3 bars, 365 gives 6 groups and 730 gives 3;
            // the unit stays "año" though each bar covers two years.
            while (grupos(run) > max_barras)
                run += 365;
            unidad = QStringLiteral("año");
        }
    }
    SerieAgrupada r;
    r.unidad = unidad;
    // The last group takes what is left: 10 entries in runs of 7 give bars of 7 and 3. Bars are
    // sums, not averages, so a short last run tends to look lower.
    for (qsizetype i = 0; i < n; i += run) {
        BarraGrafica b;
        b.dia = texto_de(serie[i], "dia");
        for (qsizetype j = i; j < std::min(n, i + run); ++j) {
            b.ingresos += miembro(serie[j], "ingresos");
            b.costos += miembro(serie[j], "costos");
            b.ganancia += miembro(serie[j], "ganancia");
            b.num_ventas += miembro(serie[j], "num_ventas");
        }
        r.barras.append(b);
    }
    return r;
}

QString _rotulo_dia(const QString &dia, const QString &unidad)
{
    // Text that does not split into three parts is returned as it came, so an empty or odd day
    // cannot index past the list.
    const QStringList partes = dia.split(QLatin1Char('-'));
    if (partes.size() != 3)
        return dia;
    // A year is named by its year: day and month of its first day would mislead.
    if (unidad == QStringLiteral("año"))
        return partes[0];
    // Year-month-day becomes day/month: "2024-03-05" gives "05/03". Taking two characters of the
    // last part drops a time that follows the day.
    return partes[2].left(2).rightJustified(2, QLatin1Char('0')) + QLatin1Char('/')
           + partes[1].rightJustified(2, QLatin1Char('0'));
}

QString _monto_corto(double valor)
{
    // The sign is taken off first so that it can follow the dollar sign, as in _dinero: −250 gives
    // "$-250".
    const QString signo = valor < 0 ? QStringLiteral("-") : QString();
    const double a = std::fabs(valor);
    if (a >= 1000)
        return QStringLiteral("$") + signo + texto_fijo(a / 1000.0, 1) + QStringLiteral("k");
    return QStringLiteral("$") + signo + QString::number(qint64(std::nearbyint(a)));
}

// Looks at single entries, not at the grouped bars: +50 and −50 in the same week still count as
// something to draw, even if their bar adds up to zero.
bool hay_algo_que_graficar(const QList<Registro> &serie)
{
    for (const Registro &r : serie)
        if (::numero_de(r, "ganancia", 0.0) != 0.0)
            return true;
    return false;
}

// Decides whether the chart fits to the right of the figures, before the sheet's height is known.
// An empty x means no chart, and generar_reporte_imagen then reserves no height for it.
SitioGrafica sitio_para_la_grafica(const QStringList &lineas_resumen, const QFont &fuente,
                                   int x_izq, int x_der, const std::optional<QList<Registro>> &serie)
{
    if (!serie || serie->isEmpty())
        return {};
    int mas_ancha = 0;
    for (const QString &l : lineas_resumen)
        mas_ancha = std::max(mas_ancha, _ancho(l, fuente));
    // The 10 is the indent with which generar_reporte_imagen prints the figures and the 30 is the
    // gap to the chart. With x_izq 30, x_der 820 and a widest line of 300, x is 370 and 450 pixels
    // remain, enough for the minimum of 300.
    const int x = x_izq + 10 + mas_ancha + 30;
    if (x_der - x < ANCHO_MINIMO_GRAFICA)
        return {};
    return {x, hay_algo_que_graficar(*serie) ? ALTO_GRAFICA : ALTO_AVISO_SIN_VENTAS};
}

// Draws from top to bottom: title, guide lines with amounts, bars, zero line and day labels.
// Returns the height it takes, or 0 when it draws nothing because the series is empty or the width
// too small.
int dibujar_grafica_ganancias(HojaReporte &hoja, const QList<Registro> &serie, int x, int y,
                              int ancho, int alto, const QFont &fuente, const QFont &fuente_titulo)
{
    if (serie.isEmpty() || ancho < ANCHO_MINIMO_GRAFICA)
        return 0;
    const int x_area = x + 62;
    const int ancho_area = ancho - 62;
    const SerieAgrupada g = _agrupar_serie(serie, barras_que_caben(ancho));
    hoja.texto(x, y, QStringLiteral("Ganancia por ") + g.unidad, fuente_titulo);
    if (!hay_algo_que_graficar(serie)) {
        hoja.texto(x, y + 26, QStringLiteral("Sin ventas en el periodo."), fuente, GRIS_ROTULO);
        return ALTO_AVISO_SIN_VENTAS;
    }
    // Both start at 0 so that the scale always includes zero: with profits only the zero line is
    // at the bottom of the plot, with losses only at the top.
    double tope = 0, piso = 0;
    for (const BarraGrafica &b : g.barras) {
        tope = std::max(tope, b.ganancia);
        piso = std::min(piso, b.ganancia);
    }
    const int y_area = y + 26;
    // The title takes 26 rows above and the labels 18 below: a height of 210 leaves 166 for the
    // bars.
    const int alto_area = alto - 26 - 18;
    double rango = tope - piso;
    // Possible when the entries of every group cancel out; the divisions below need a range other
    // than zero.
    if (rango == 0)
        rango = 1;
    // Sheet rows grow downwards, so the zero line lies the share of tope below the top: tope 300,
    // piso −100 and 166 rows put it at 166 × 300 / 400 = 124.5.
    const double y_cero = y_area + alto_area * tope / rango;

    const QFontMetrics fm(fuente);
    for (double fraccion : {0.0, 0.5, 1.0}) {
        const double valor = piso + rango * fraccion;
        const int yl = int(std::lround(y_area + alto_area * (1 - fraccion)));
        hoja.linea(x_area, yl, x_area + ancho_area, yl, GRIS_EJE);
        _texto_der(hoja, _monto_corto(valor), x_area - 6, yl - 7, fuente, GRIS_ROTULO);
    }

    const int barras = int(g.barras.size());
    // Shares the width after three pixels of gap per bar, between 2 and 46: 31 bars in 388 pixels
    // get (388 − 93) / 31, about 9.5 each. The lower limit still fits because _agrupar_serie was
    // given the number of bars that fit.
    const double ancho_barra = std::min<double>(
        ANCHO_MAX_BARRA, std::max<double>(2, double(ancho_area - 3 * barras) / barras));
    const double paso = ancho_barra + 3;
    // Centres the bars when the 46 limit leaves room: 5 bars take 5 × 49 = 245 of 388 pixels, so
    // they start 71.5 in.
    const double x0 = x_area + std::max(0.0, (ancho_area - paso * barras) / 2);
    QList<QPair<int, int>> bordes; // left and right of each bar, for the labels
    for (int i = 0; i < barras; ++i) {
        const double v = g.barras[i].ganancia;
        // Each edge is rounded from its exact position; adding up rounded widths would let the
        // error grow from bar to bar. The right edge is one less because rectangulo includes both
        // ends.
        const int bx1 = int(std::lround(x0 + i * paso));
        const int bx2 = int(std::lround(x0 + i * paso + ancho_barra)) - 1;
        bordes.append({bx1, bx2});
        const double h = std::fabs(v) / rango * alto_area;
        double arriba, abajo;
        if (v >= 0) {
            arriba = y_cero - h;
            abajo = y_cero;
        } else {
            arriba = y_cero;
            abajo = y_cero + h;
        }
        // Keeps a small amount visible: 0.5 in a range of 1000 over 166 rows would be 0.08 of a
        // pixel high.
        if (v != 0 && abajo - arriba < 1)
            arriba = abajo - 1;
        int ya = int(std::lround(arriba)), yb = int(std::lround(abajo));
        if (yb <= ya)
            yb = ya + 1; // a zero value is a flat bar one pixel high on the zero line
        hoja.rectangulo(bx1, ya, bx2, yb - 1, v >= 0 ? VERDE_GANANCIA : ROJO_PERDIDA);
    }
    const int yc = int(std::lround(y_cero));
    // Drawn after the bars so that it stays unbroken: a loss starts on this same row, while a
    // profit ends one row above it.
    hoja.linea(x_area, yc, x_area + ancho_area, yc, LINEA_CERO);

    const int y_rotulo = y_area + alto_area + 4;
    auto rotulo = [&](int i) { return _rotulo_dia(g.barras[i].dia, g.unidad); };
    auto centro = [&](int i) { return (bordes[i].first + bordes[i].second + 1) / 2; };
    auto ancho_de = [&](int i) { return fm.horizontalAdvance(rotulo(i)); };
    // The first and last labels are placed before the others, so the ends of the period are named
    // however crowded the middle is.
    _texto_centro(hoja, rotulo(0), centro(0), y_rotulo, fuente, GRIS_ROTULO);
    if (barras > 1) {
        const int ultimo = barras - 1;
        const int izq_ultimo = centro(ultimo) - ancho_de(ultimo) / 2;
        _texto_centro(hoja, rotulo(ultimo), centro(ultimo), y_rotulo, fuente, GRIS_ROTULO);
        // Left edge plus full width, not centre plus half: for an odd width, halving twice would
        // lose a pixel.
        int der_previo = centro(0) - ancho_de(0) / 2 + ancho_de(0);
        for (int i = 1; i < ultimo; ++i) {
            const int izq = centro(i) - ancho_de(i) / 2;
            const int der = izq + ancho_de(i);
            // Taken from left to right, a label is drawn only if it clears the previous one drawn
            // and the last one by 8 pixels. With labels 36 wide and bars 12.5 apart it needs 44
            // pixels, so every fourth bar gets one.
            if (izq >= der_previo + AIRE_ROTULO && der <= izq_ultimo - AIRE_ROTULO) {
                _texto_centro(hoja, rotulo(i), centro(i), y_rotulo, fuente, GRIS_ROTULO);
                der_previo = der;
            }
        }
    }
    return alto;
}

// The number of lines sets the height of the balance block and the widest one sets where the chart
// starts, so a longer text here can push the chart out. Optional blocks depend on one key each.
QStringList lineas_del_resumen(const Registro &r)
{
    QStringList l;
    l << QStringLiteral("Ingresos: ") + _dinero(miembro(r, "ingresos"))
      << QStringLiteral("Costos: ") + _dinero(miembro(r, "costos"));
    if (miembro_de(r, "faltantes_monto") && miembro(r, "faltantes_monto") != 0) {
        const double num = miembro(r, "faltantes_num");
        // The minus is part of the text, so the amount is expected to be positive; a negative one
        // would show two signs.
        l << QStringLiteral("Faltantes de caja: -") + _dinero(miembro(r, "faltantes_monto"))
                 + QStringLiteral(" (") + _numero_simple(num) + QStringLiteral(" corte")
                 + (num == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" sin cuadrar)");
    }
    l << QStringLiteral("Ganancia: ") + _dinero(miembro(r, "ganancia"))
      << QStringLiteral("No. de ventas: ") + simple_de(r, "num_ventas")
      << QStringLiteral("Valor inventario (costo): ") + _dinero(miembro(r, "valor_inventario"))
      << QStringLiteral("Caja inicial: ") + _dinero(miembro(r, "caja_inicial"));
    if (miembro_de(r, "num_ventas_abono_apartado")) {
        // Without the overall total, the payments on credit sales stand in for it; the line of
        // earlier debts likewise falls back to 0.
        const double total = miembro_de(r, "abonos_cobrados_total_periodo")
                                 ? miembro(r, "abonos_cobrados_total_periodo")
                                 : miembro(r, "abonos_cobrados_periodo");
        // The lines that begin with three spaces break down the line above them, so their order
        // matters.
        l << QStringLiteral("Ventas a Abonos/Apartado: ") + simple_de(r, "num_ventas_abono_apartado")
                 + QStringLiteral(" (") + _dinero(miembro(r, "monto_ventas_abono_apartado"))
                 + QStringLiteral(")")
          << QStringLiteral("Abonos cobrados en el periodo: ") + _dinero(total)
          << QStringLiteral("   a ventas a crédito: ") + _dinero(miembro(r, "abonos_cobrados_periodo"))
          << QStringLiteral("   a deudas anteriores: ")
                 + _dinero(miembro_de(r, "abonos_deudas_anteriores_periodo")
                               ? miembro(r, "abonos_deudas_anteriores_periodo")
                               : 0.0)
          << QStringLiteral("Saldo pendiente (esas ventas): ")
                 + _dinero(miembro(r, "saldo_pendiente_actual"));
    }
    if (miembro_de(r, "por_cobrar_total")) {
        l << QStringLiteral("Por cobrar hoy: ") + simple_de(r, "por_cobrar_num")
                 + QStringLiteral(" cuenta(s) (") + _dinero(miembro(r, "por_cobrar_total"))
                 + QStringLiteral(")")
          << QStringLiteral("   de ventas a crédito: ") + _dinero(miembro(r, "por_cobrar_credito"))
          << QStringLiteral("   de deudas anteriores: ")
                 + _dinero(miembro(r, "por_cobrar_deudas_anteriores"));
    }
    // This key answers for the whole block: exits and services are read without a check of their
    // own, so a record with entradas_num should carry them all.
    if (miembro_de(r, "entradas_num")) {
        l << QStringLiteral("Entradas de inventario: ") + simple_de(r, "entradas_num")
                 + QStringLiteral(" (") + simple_de(r, "entradas_cantidad")
                 + QStringLiteral(" unidades)")
          << QStringLiteral("Salidas de inventario: ") + simple_de(r, "salidas_num")
                 + QStringLiteral(" (") + simple_de(r, "salidas_cantidad")
                 + QStringLiteral(" unidades)")
          << QStringLiteral("Servicios realizados: ") + simple_de(r, "servicios_num")
                 + QStringLiteral(" (") + _dinero(miembro(r, "servicios_total")) + QStringLiteral(")");
    }
    if (miembro_de(r, "caja_entradas")) {
        l << QStringLiteral("Entradas de caja: ") + _dinero(miembro(r, "caja_entradas"))
          << QStringLiteral("Salidas de caja: ") + _dinero(miembro(r, "caja_salidas"))
          << QStringLiteral("Pagos de servicios: ") + simple_de(r, "pagos_servicio_num")
                 + QStringLiteral(" (") + _dinero(miembro(r, "pagos_servicio_total"))
                 + QStringLiteral(")");
    }
    return l;
}

// Lays out the figures and the chart first, since they decide the sheet's height, then draws each
// section from a running y and finally crops. The height sum and the steps of y must agree: what
// is drawn past the sheet's end is never painted.
HojaReporte generar_reporte_imagen(const QString &nombre_negocio, const QString &periodo_texto,
                                   const Registro &resumen, const FilasReporte &top_vendidos,
                                   const FilasReporte &stock_bajo,
                                   const FilasReporte &menos_vendidos,
                                   const FilasReporte &faltantes_caja, int ancho_px,
                                   const std::optional<QString> &logo_path,
                                   const std::optional<QList<Registro>> &ganancia_diaria)
{
    const int x_izq = MARGEN, x_der = ancho_px - MARGEN;
    const QFont f_seccion = _fuente(17, true), f_cifra = _fuente(14), f_cab = _fuente(14, true);
    const QStringList lineas = lineas_del_resumen(resumen);
    const SitioGrafica sitio = sitio_para_la_grafica(lineas, f_cifra, x_izq, x_der, ganancia_diaria);
    // The taller of the two columns counts: 6 lines take 144 rows, so a chart of 210 sets the
    // block.
    const int bloque = std::max(24 * int(lineas.size()), sitio.x ? sitio.alto : 0);

    // An empty list still takes one row, for the sentence printed in its place.
    auto filas = [](const FilasReporte &f) { return std::max<qsizetype>(1, f.size()); };
    // Repeats the advances of y made below, so a change in the spacing of a section has to be made
    // here too. A ranking of 10 rows takes 26 + 22 + 220 + 20 = 288, the same as its 10 + 26 + 22
    // + 220 + 10 when drawn.
    const int alto = int(30 + 124 + (26 + bloque + 20) + (26 + 22 + 22 * filas(top_vendidos) + 20)
                         + (26 + 22 + 22 * filas(menos_vendidos) + 20)
                         + (26 + 22 + 22 * filas(stock_bajo))
                         + (faltantes_caja.isEmpty() ? 0 : 46 + 22 + 22 * faltantes_caja.size())
                         + 30);
    HojaReporte hoja(ancho_px, alto);
    pegar_logo_negocio(hoja, logo_path);
    encabezado(hoja, nombre_negocio, QStringLiteral("Reporte de Ventas y Balance"), periodo_texto,
               generado_el());

    hoja.texto(x_izq, 154, QStringLiteral("Balance del periodo"), f_seccion);
    const int y_balance = 180;
    for (int i = 0; i < lineas.size(); ++i)
        hoja.texto(x_izq + 10, y_balance + 24 * i, lineas[i], f_cifra);
    // Starts level with the first figure and reaches the right margin; sitio.x is set only when
    // ganancia_diaria holds a series, so reading it here is valid.
    if (sitio.x)
        dibujar_grafica_ganancias(hoja, *ganancia_diaria, *sitio.x, y_balance, x_der - *sitio.x,
                                  sitio.alto, f_cifra, f_cab);
    int y = y_balance + bloque + 10;

    const int col_cant_x = x_izq + int(0.7 * (x_der - x_izq));
    // Moves the shared y past what it draws, so the order of the calls is the order on the page.
    // The list is printed whole: the ten in the titles depends on the rows passed in.
    auto ranking = [&](const QString &titulo, const FilasReporte &filas_r, const QString &vacio) {
        hoja.linea(x_izq, y, x_der, y, GRIS_SEPARADOR);
        y += 10;
        hoja.texto(x_izq, y, titulo, f_seccion);
        y += 26;
        hoja.texto(x_izq + 10, y, QStringLiteral("Producto"), f_cab);
        _texto_der(hoja, QStringLiteral("Cant."), col_cant_x, y, f_cab);
        _texto_der(hoja, QStringLiteral("Total"), x_der, y, f_cab);
        y += 22;
        if (filas_r.isEmpty()) {
            hoja.texto(x_izq + 10, y, vacio, f_cifra, GRIS_VACIO);
            y += 22;
        }
        int i = 1;
        for (const FilaReporte &f : filas_r) {
            // The number is filled in before the name is joined, so a "%1" inside a product's name
            // is left alone. The cut at 45 characters holds the name back from the quantity
            // column.
            hoja.texto(x_izq + 10, y,
                       QStringLiteral("%1. ").arg(i++)
                           + _cortar(texto_o(f, QStringLiteral("nombre_producto"), QString()), 45),
                       f_cifra);
            _texto_der(hoja, _numero_simple(numero(f, QStringLiteral("cantidad_total"))),
                       col_cant_x, y, f_cifra);
            _texto_der(hoja, _dinero(numero(f, QStringLiteral("total_vendido"))), x_der, y,
                       f_cifra);
            y += 22;
        }
        y += 10;
    };
    ranking(QStringLiteral("Top 10 productos más vendidos"), top_vendidos,
            QStringLiteral("Sin ventas registradas en este periodo."));
    ranking(QStringLiteral("Top 10 que casi no se venden"), menos_vendidos,
            QStringLiteral("No hay productos activos para mostrar."));

    hoja.linea(x_izq, y, x_der, y, GRIS_SEPARADOR);
    y += 10;
    hoja.texto(x_izq, y, QStringLiteral("Alerta: stock bajo"), f_seccion);
    y += 26;
    hoja.texto(x_izq + 10, y, QStringLiteral("Producto"), f_cab);
    _texto_der(hoja, QStringLiteral("Stock"), x_der, y, f_cab);
    y += 22;
    if (stock_bajo.isEmpty()) {
        hoja.texto(x_izq + 10, y, QStringLiteral("Sin productos con stock bajo."), f_cifra,
                   GRIS_VACIO);
        y += 22;
    }
    for (const FilaReporte &f : stock_bajo) {
        QString nombre = texto_o(f, QStringLiteral("nombre_producto"), QString());
        QStringList partes;
        // Only the details present are joined: size M and colour Rojo give "(M / Rojo)", colour
        // alone "(Rojo)", and neither leaves the name without brackets.
        for (const QString &clave : {QStringLiteral("talla"), QStringLiteral("color")}) {
            const QString t = texto_o(f, clave, QString());
            if (!t.isEmpty())
                partes << t;
        }
        if (!partes.isEmpty())
            nombre += QStringLiteral(" (") + partes.join(QStringLiteral(" / ")) + QStringLiteral(")");
        hoja.texto(x_izq + 10, y, nombre, f_cifra);
        _texto_der(hoja, _numero_simple(numero(f, QStringLiteral("stock"))), x_der, y, f_cifra);
        y += 22;
    }

    // Left out entirely when there are no shortages, unlike the sections above; the height sum
    // adds 0 in that case.
    if (!faltantes_caja.isEmpty()) {
        y += 10;
        hoja.linea(x_izq, y, x_der, y, GRIS_SEPARADOR);
        y += 10;
        const QColor peligro(COLOR_PELIGRO);
        hoja.texto(x_izq, y, QStringLiteral("Faltantes de caja del periodo"), f_seccion, peligro);
        y += 26;
        hoja.texto(x_izq + 10, y, QStringLiteral("Cierre"), f_cab);
        hoja.texto(col_cant_x - 120, y, QStringLiteral("Cajero"), f_cab);
        _texto_der(hoja, QStringLiteral("Faltó"), x_der, y, f_cab);
        y += 22;
        for (const FilaReporte &f : faltantes_caja) {
            hoja.texto(x_izq + 10, y, texto_o(f, QStringLiteral("fecha_cierre"), QStringLiteral("—")),
                       f_cifra);
            hoja.texto(col_cant_x - 120, y, texto_o(f, QStringLiteral("empleado_usuario"), QString()),
                       f_cifra);
            // The sign is dropped and a minus written before the dollar sign, so a difference of
            // −50 reads "-$50.00".
            const QString falto = _dinero(std::fabs(numero(f, QStringLiteral("diferencia"))));
            _texto_der(hoja, QStringLiteral("-") + falto, x_der, y, f_cifra, peligro);
            y += 22;
        }
    }
    // Replaces the spare rows at the bottom with the default margin of two below the last ink.
    hoja.recortar_al_contenido();
    return hoja;
}

} // namespace reporte
